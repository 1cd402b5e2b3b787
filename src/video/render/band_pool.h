// How the renderer's stages are spread over its pool. No picture depends on it.
#pragma once

#include "base/geometry.h"
#include "base/plane.h"
#include "parallel/bands.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

inline constexpr int kVideoBands = 8;

// The pool for a stage whose largest plane has this size, or null for the calling thread. A stage
// takes about a tenth of a millisecond a megapixel, and waking the workers for less costs more than
// it saves; on a busy system each such wait also risks the frame's deadline.
inline ParallelEngine* PoolFor(ParallelEngine* pool, Size size) {
  constexpr size_t kLeastPixels = size_t{1} << 20;
  return size.Area() >= kLeastPixels ? pool : nullptr;
}

// The doublings split their source rows into bands of an even number of rows.
inline Bands SourceBands(const ParallelEngine* pool, int count, int source_rows) {
  return BandsFor(pool, count, source_rows, 2);
}

// The rows of a doubling to `dst_rows` that a band of source rows writes. Aligned on the samples,
// source row r gives rows 2r and 2r + 1; aligned on the pixel centres, rows 2r + 1 and 2r + 2 lie
// between r and r + 1, and the first band also writes row 0. The band that ends at the last source
// row writes the rest.
inline RowRange DoubledRows(RowRange source, int source_rows, int dst_rows, bool centred) {
  const int shift = centred ? 1 : 0;
  return {source.first == 0 ? 0 : 2 * source.first + shift,
          source.last == source_rows ? dst_rows : 2 * source.last + shift};
}

// Runs `band(src, dst, source_rows)` for bands of the source rows of a doubling into `dst`, which
// must have twice the size of `src` or one more row or column.
template <typename T, typename Band>
Status DoubleInBands(ParallelEngine* pool, int bands, Plane<const T> src, Plane<T> dst,
                     const Band& band) {
  if (src.Empty() || dst.size().Halved() != src.size()) return Status::kInvalidArgument;
  return ForEachBand(pool, SourceBands(pool, bands, src.height),
                     [&](RowRange source_rows) { band(src, dst, source_rows); });
}

}  // namespace lumiset
