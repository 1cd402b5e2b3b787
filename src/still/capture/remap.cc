/*
 * Resamples planes through maps of source positions, and moves results back the opposite way. The
 * forward warps gather: each target pixel averages the 2x2 block at its position, with indices
 * folded at the edges. The way back scatters: each pixel writes its number over the 2x2 block that
 * the back map names, and the planes are then filled by looking those numbers up. Positions are
 * converted to integers unchecked in the forward warps, so a map has to pass StaysWithinMargin
 * before it is used there.
 */
#include "still/capture/remap.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"
#include "filters/mirror_pad.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kBands = 8;

// The reach of positions along one axis.
class Extent {
 public:
  // Starting from 0 and the map's own last block makes a map larger than the image need a margin
  // whatever its positions are: 100 columns over an image of 80 give at least 98 - 78 = 20.
  explicit Extent(int map_side) : greatest_(static_cast<float>(map_side - 2)) {}

  void Include(float position) {
    least_ = std::min(least_, position);
    greatest_ = std::max(greatest_, position);
  }

  // A block also covers the next pixel, so the last position without a margin is the side less 2.
  // For a side of 100, a reach from -2.3 to 99.2 gives the larger of 3 and 100 - 98, which is 3.
  int MarginAround(int image_side) const {
    return Saturate<int>(
        std::max<double>(-std::floor(least_), std::ceil(greatest_) - (image_side - 2.0)));
  }

 private:
  float least_ = 0;
  float greatest_;
};

bool AxisStaysWithin(Plane<const float> positions, int image_side, int margin) {
  // The first positions that truncate to a block that is partly outside.
  const auto below = static_cast<float>(-1.0 - margin);
  const auto above = static_cast<float>(image_side - 1.0 + margin);
  int outside = 0;
  for (int y : positions.Rows()) {
    const float* row = positions.Row(y);
    // The comparisons are negated so that a NaN, for which both are false, counts as outside. With
    // a side of 100 and no margin, -0.9 passes because it truncates to 0, and 98.9 because its
    // block ends at 99, but -1 and 99 fail.
    for (int x = 0; x < positions.width; ++x) outside |= !(row[x] > below) | !(row[x] < above);
  }
  return !outside;
}

constexpr uint8_t Mean(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return RoundShift(a + b + c + d, 2);
}

// The two channels are averaged apart, so this serves U, V and V, U pairs alike.
constexpr ChromaPair Mean(ChromaPair a, ChromaPair b, ChromaPair c, ChromaPair d) {
  return {Mean(a.first, b.first, c.first, d.first), Mean(a.second, b.second, c.second, d.second)};
}

using EdgeRule = int (*)(int index, int size);

constexpr int RepeatIndex(int index, int size) { return std::clamp(index, 0, size - 1); }

template <typename T>
[[gnu::noinline]] T MeanOfEdgeBlock(Plane<const T> src, int x, int y, EdgeRule edge) {
  const T* upper = src.Row(edge(y, src.height));
  const T* lower = src.Row(edge(y + 1, src.height));
  const int left = edge(x, src.width), right = edge(x + 1, src.width);
  return Mean(upper[left], upper[right], lower[left], lower[right]);
}

// Few blocks lie over an edge; folding their indices is far cheaper than a padded copy of the
// image.
template <typename T>
T MeanOfBlock(const Plane<const T>& src, int x, int y, EdgeRule edge) {
  // As unsigned, a negative index becomes huge, so one comparison covers both ends. The limit is
  // one short of the size because the block also reads the next row and column.
  const auto inside = [](unsigned index, unsigned size) { return index < size - 1; };
  if (!inside(x, src.width) || !inside(y, src.height)) [[unlikely]] {
    return MeanOfEdgeBlock(src, x, y, edge);
  }
  const T* upper = src.Row(y) + x;
  const T* lower = src.Row(y + 1) + x;
  return Mean(upper[0], upper[1], lower[0], lower[1]);
}

// For a plane of which one element stands for 2^kShift luma pixels each way.
template <int kShift, typename T>
void RemapRows(Plane<const T> src, Plane<T> dst, const SourceMap& map, EdgeRule edge,
               RowRange rows) {
  for (int y : rows) {
    const float* map_x = map.x.Row(y << kShift);
    const float* map_y = map.y.Row(y << kShift);
    T* __restrict out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) {
      // Chroma positions are luma positions halved after truncation: 101.7 becomes 101, then pair
      // 50. The shift rounds down, so -3 goes to -2 and blocks left of or above the image keep
      // their spacing.
      out[x] = MeanOfBlock(src, static_cast<int>(map_x[x << kShift]) >> kShift,
                           static_cast<int>(map_y[x << kShift]) >> kShift, edge);
    }
  }
}

// Where the back map sends a pixel of the turned planes, in those planes.
template <int kDegrees>
Point TargetOf(const SourceMap& map, Point pixel, Point last) {
  const auto entry = [&](int x, int y) {
    // Far enough outside any plane, and no nearer to overflowing.
    return Point{Saturate<int16_t>(map.x.At(x, y)), Saturate<int16_t>(map.y.At(x, y))};
  };
  // The map knows only the unturned frame, so the pixel is turned back to look up its entry, and
  // the entry is turned forward again. For a 100x80 map turned by 90, last is (79, 99): pixel (79,
  // 0) reads entry (0, 0), and a value of (3, 2) there becomes (77, 3).
  if constexpr (kDegrees == 90) {
    const Point p = entry(pixel.y, last.x - pixel.x);
    return {last.x - p.y, p.x};
  } else if constexpr (kDegrees == 180) {
    const Point p = entry(last.x - pixel.x, last.y - pixel.y);
    return {last.x - p.x, last.y - p.y};
  } else if constexpr (kDegrees == 270) {
    const Point p = entry(last.y - pixel.y, pixel.x);
    return {p.y, last.y - p.x};
  } else {
    return entry(pixel.x, pixel.y);
  }
}

// Notes in each pixel of `origins` the last pixel whose block covers it, as its place in raster
// order counted from 1. The plane has a border of one, into which blocks may spill.
template <int kDegrees>
void ScatterOrigins(const SourceMap& map, Plane<int32_t> origins) {
  const Point last = {origins.width - 1, origins.height - 1};
  // A target of -1 still covers column or row 0 with half of its block, and one at the last column
  // spills by one; the border takes both.
  const Rect touching = {-1, -1, origins.width, origins.height};
  int32_t origin = 1;
  for (int y : origins.Rows()) {
    // The number advances even for pixels that are skipped, or it would no longer match their
    // place in the plane.
    for (int x = 0; x < origins.width; ++x, ++origin) {
      const Point target = TargetOf<kDegrees>(map, {x, y}, last);
      if (!touching.Contains(target)) continue;
      std::fill_n(origins.Row(target.y) + target.x, 2, origin);
      std::fill_n(origins.Row(target.y + 1) + target.x, 2, origin);
    }
  }
}

template <typename T>
Status GatherFromOrigins(Plane<const int32_t> origins, Plane<T> plane) {
  Buffer<T> values;
  RETURN_IF_ERROR(values.Allocate(kProcessHeap, 1 + plane.size().Area()));
  // Slot 0 answers for pixels that no block covered, which saves a test for each. The others hold
  // a packed copy, needed because the plane is overwritten while it is read: at a width of 100,
  // pixel (5, 2) is number 206.
  values[0] = 0;
  CopyPlane(plane, Plane<T>::Packed(values.data() + 1, plane.size()));
  for (int y : plane.Rows()) {
    std::transform(origins.Row(y), origins.Row(y) + plane.width, plane.Row(y),
                   [from = values.data()](int32_t origin) { return from[origin]; });
  }
  return Status::kOk;
}

}  // namespace

int RemapMargin(const SourceMap& map, Size image) {
  const Size size = map.size();
  Extent columns(size.width), rows(size.height);
  // Only the outer columns are read for x and the outer rows for y. A position further in that
  // reaches farther goes unnoticed here, as does a NaN, which loses every comparison;
  // StaysWithinMargin looks at all entries.
  for (int y = 0; y < size.height; ++y) {
    columns.Include(map.x.At(0, y));
    columns.Include(map.x.At(size.width - 1, y));
  }
  for (int x = 0; x < size.width; ++x) {
    rows.Include(map.y.At(x, 0));
    rows.Include(map.y.At(x, size.height - 1));
  }
  return std::max(columns.MarginAround(image.width), rows.MarginAround(image.height));
}

bool StaysWithinMargin(const SourceMap& map, Size image, int margin) {
  return AxisStaysWithin(map.x, image.width, margin) &&
         AxisStaysWithin(map.y, image.height, margin);
}

Status RemapGrayAvg2x2_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst,
                                const SourceMap& map) {
  return ForEachBand(pool, kBands, dst.height,
                     [&](RowRange rows) { RemapRows<0>(src, dst, map, MirrorIndex, rows); });
}

Status RemapNv21Avg2x2_Parallel(ParallelEngine* pool, ConstPlane8 src_luma, Plane8 dst_luma,
                                ConstChromaPlane src_chroma, ChromaPlane dst_chroma,
                                const SourceMap& map, int margin) {
  // Chroma can cross the edge even when luma does not: in 100 luma columns, position 98 gives pair
  // 49, whose block also asks for pair 50, one past the last.
  const EdgeRule chroma_edge = margin > 0 ? MirrorIndex : RepeatIndex;
  // Bands are cut in steps of two luma rows, so that luma rows 10 to 20 go with chroma rows 5 to
  // 10.
  return ForEachBand(pool, BandsFor(pool, kBands, dst_luma.height, 2), [&](RowRange rows) {
    RemapRows<0>(src_luma, dst_luma, map, MirrorIndex, rows);
    RemapRows<1>(src_chroma, dst_chroma, map, chroma_edge, {rows.first / 2, rows.last / 2});
  });
}

Status RemapRotate(ParallelEngine* pool, const SourceMap& back_map, int degrees, Plane8 levels,
                   Plane<int32_t> confidence, Plane8 raw_levels, Plane8 texture) {
  const auto scatter = degrees == 0     ? ScatterOrigins<0>
                       : degrees == 90  ? ScatterOrigins<90>
                       : degrees == 180 ? ScatterOrigins<180>
                       : degrees == 270 ? ScatterOrigins<270>
                                        : nullptr;
  if (!scatter) return Status::kOk;

  // The scatter depends on its order, so it is done once, for all planes to follow side by side.
  PlaneBuffer<int32_t> bordered;
  // Zero must mean uncovered from the start, as the scatter writes only where blocks land.
  RETURN_IF_ERROR(bordered.AllocateZeroed(kProcessHeap, {levels.width + 2, levels.height + 2}));
  const Plane<int32_t> origins = bordered.Crop(Rect::At({1, 1}, levels.size()));
  scatter(back_map, origins);

  const Plane8 byte_planes[] = {levels, raw_levels, texture};
  // The tasks only read the origins and each rewrites a plane of its own, so they need no order.
  // If one fails for lack of memory, the others may already have moved their planes.
  return ForEachTask(pool, 4, [&](int task) {
    return task == 0 ? GatherFromOrigins(origins, confidence)
                     : GatherFromOrigins(origins, byte_planes[task - 1]);
  });
}

}  // namespace lumiset
