// What the filters of this folder have in common.
//
// One that takes `pool` and `bands` cuts its rows into that many strips (eight at most, unless it
// says otherwise) and has finished them all when it returns. Without a pool it runs on the calling
// thread; with a pool and no bands it does nothing. Planes of one call have one size and do not
// overlap, again unless the filter says otherwise. Its only failure is then a lack of memory.
#pragma once

#include <algorithm>

#include "base/buffer.h"
#include "base/plane.h"
#include "base/saturate.h"
#include "base/status.h"
#include "parallel/bands.h"

namespace lumiset {

inline constexpr int kMaxStrips = 8;

inline Bands StripsFor(const ParallelEngine* pool, int bands, int rows) {
  return BandsFor(pool, std::min(bands, kMaxStrips), rows);
}

// Calls `work(rows)` for each strip of a plane of that size; not at all for an empty one.
template <typename Work>
Status ForEachStrip(ParallelEngine* pool, int bands, Size size, const Work& work) {
  if (size.Empty()) return Status::kOk;
  return ForEachBand(pool, StripsFor(pool, bands, size.height), work);
}

// Calls `work(rows, scratch)` for each strip, with an uninitialised Plane<T> of its own. All come
// from one allocation, so either every strip runs or none does.
template <typename T, typename Work>
Status ForEachStripWithScratch(ParallelEngine* pool, const Bands& strips, Size scratch,
                               const Work& work, MemContext context = kProcessHeap) {
  constexpr int kCacheLineBytes = 64;
  if (strips.count() == 0 || scratch.Empty()) return Status::kOk;
  // A spare line keeps two strips from ever writing to the same one.
  const int pitch = RoundUp<int>(scratch.width, kCacheLineBytes / sizeof(T));
  const int rows_each = scratch.height + 1;
  PlaneBuffer<T> block;
  RETURN_IF_ERROR(block.Allocate(context, {pitch, rows_each * strips.count()}));
  return ForEachBand(pool, strips, [&](RowRange rows, int strip) {
    return work(rows, block.Crop(Rect::At({0, strip * rows_each}, scratch)));
  });
}

}  // namespace lumiset
