/*
 * Computes medians, small windows by fixed networks of minima and maxima and large ones by a
 * search or a histogram. Median_Parallel chooses by size: 1 copies, 3 takes the 3x3 network, sizes
 * up to kMaxBisectedSide go through LargeMedian_Rows and greater ones through
 * MedianHistogram_Columns. The strips split rows, except for histograms, which run down columns.
 * Windows read source pixels whose results may already be written, so apart from the plain copy
 * `dst` must not overlap `src`.
 */
#include "filters/median.h"

#include "filters/mirror_pad.h"
#include "filters/neighbourhood.h"
#include "filters/window_median.h"

namespace lumiset {
namespace {

constexpr int kMaxStrips3x3 = 4;

// A large median copies this many rows at a time to give them their margins.
constexpr int kRowsPerBatch = 32;

// By value, unlike std::min and std::max: a choice between references does not vectorise.
uint8_t Min(uint8_t a, uint8_t b) { return a < b ? a : b; }
uint8_t Max(uint8_t a, uint8_t b) { return a < b ? b : a; }
// Limits c to the range between a and b. For 9, 2, 5: the lesser of 9 and 5 is 5, and the greater
// of 2 and 5 is 5.
uint8_t Median(uint8_t a, uint8_t b, uint8_t c) { return Max(Min(a, b), Min(Max(a, b), c)); }

struct Sorted3 {
  uint8_t least;
  uint8_t middle;
  uint8_t greatest;
};

Sorted3 Sort(uint8_t a, uint8_t b, uint8_t c) {
  return {Min(Min(a, b), c), Median(a, b, c), Max(Max(a, b), c)};
}

// The planes are of bytes, kChannels to a pixel.
template <int kChannels>
void MedianOfNine_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  for (int y : rows) {
    const auto median = [in = RowsAround<1>(src, y)](int left, int x, int right) {
      const Sorted3 a = Sort(in[0][left], in[0][x], in[0][right]);
      const Sorted3 b = Sort(in[1][left], in[1][x], in[1][right]);
      const Sorted3 c = Sort(in[2][left], in[2][x], in[2][right]);
      // Of the three least values, the lower two each have at least five others not below them, so
      // only the greatest can be the median; the same holds in reverse for the greatest values,
      // and similarly for the middles. Rows 1 2 9, 4 5 6 and 3 7 8 leave 4, 5 and 6, whose median
      // is 5.
      return Median(Max(Max(a.least, b.least), c.least), Median(a.middle, b.middle, c.middle),
                    Min(Min(a.greatest, b.greatest), c.greatest));
    };
    // At the row ends the missing neighbour's position is the pixel's own, which matches the
    // repeated rows of RowsAround.
    FillRowFromNeighbours<Border::kRepeat, kChannels>(dst.Row(y), src.width, median);
  }
}

void Median3x3_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  MedianOfNine_Rows<1>(src, dst, rows);
}

// Each channel is ranked by itself, its neighbours lying 3 bytes away, so the resulting colour may
// be one that no pixel of the window has.
void Median3x3ColSort_Rows(Plane<const Pixel3> src, Plane<Pixel3> dst, RowRange rows) {
  MedianOfNine_Rows<3>(AsBytes(src), AsBytes(dst), rows);
}

void MedianCross5_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  for (int y : rows) {
    // Row -1 mirrors to row 1, so the first row counts the row below it twice. A plane of one row
    // uses that row throughout.
    const uint8_t* above = src.Row(MirrorIndex(y - 1, src.height));
    const uint8_t* in = src.Row(y);
    const uint8_t* below = src.Row(MirrorIndex(y + 1, src.height));
    // Neither the least nor the greatest of four can be the median of five.
    const auto median = [=](int left, int x, int right) {
      // The lesser of the two maxima drops the greatest of four, and the greater of the two minima
      // drops the least. With 8 above, 3 at x, 5 left, 1 right and 9 below, 5 and 3 remain, and
      // with 9 their median is 5.
      return Median(Min(Max(above[x], in[x]), Max(in[left], in[right])),
                    Max(Min(above[x], in[x]), Min(in[left], in[right])), below[x]);
    };
    FillRowFromNeighbours<Border::kMirror>(dst.Row(y), src.width, median);
  }
}

void MedianCorner3_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  for (int y : rows) {
    const uint8_t* in = src.Row(y);
    const uint8_t* below = src.Row(MirrorIndex(y + 1, src.height));
    FillRowFromNeighbours<Border::kRepeat>(dst.Row(y), src.width, [=](int, int x, int right) {
      // In the last column `right` is x, so two of the three values are the pixel itself and it
      // wins.
      return Median(in[x], in[right], below[x]);
    });
  }
}

void LargeMedian_Rows(ConstPlane8 src, Plane8 dst, int radius, Plane8 padded, RowRange rows) {
  for (int first = rows.first; first < rows.last; first += kRowsPerBatch) {
    const int count = std::min(kRowsPerBatch, rows.last - first);
    // Row i of `padded` holds source row first - radius + i: with radius 5 and first 32, row 0
    // holds source row 27. Consecutive batches copy 2 * radius rows in common.
    for (int i = 0; i < count + 2 * radius; ++i) {
      uint8_t* row = padded.Row(i) + radius;
      std::copy_n(src.ClampedRow(first - radius + i), src.width, row);
      RepeatRowEnds(row, src.width, radius);
    }
    for (int i = 0; i < count; ++i) {
      // The window rows i to i + 2 * radius are centred on padded row i + radius, which is source
      // row first + i.
      WindowMedians(padded.CropRows({i, i + 2 * radius + 1}), dst.Row(first + i));
    }
  }
}

// Columns `columns` of the median, each from the top down with a histogram of its window: a row of
// the window enters and one leaves for each pixel.
Status MedianHistogram_Columns(ConstPlane8 src, Plane8 dst, int kernel_size, RowRange columns) {
  const int radius = (kernel_size - 1) / 2;
  if (kernel_size < 1 || kernel_size % 2 == 0 || radius > src.width || radius > src.height) {
    return Status::kInvalidArgument;
  }
  // The zero-based position of the middle value: for size 5, 25 / 2 = 12, with 12 values on either
  // side. The product is 64-bit because a size above 46340 would overflow an int.
  const int64_t rank = int64_t{kernel_size} * kernel_size / 2;
  for (int x : columns) {
    TwoLevelHistogram histogram;
    const auto add_row = [&](int y, int count) {
      const uint8_t* row = src.ClampedRow(y);
      for (int i = x - radius; i <= x + radius; ++i) {
        histogram.Add(row[std::clamp(i, 0, src.width - 1)], count);
      }
    };
    // All but the last row of the window of y = 0; the loop below adds that one before it selects.
    for (int y = -radius; y < radius; ++y) add_row(y, 1);
    for (int y : src.Rows()) {
      add_row(y + radius, 1);
      dst.At(x, y) = histogram.Select(rank);
      // Rows are clamped alike on entry and on leaving, so this takes out exactly what was added,
      // repeated edge rows included.
      add_row(y - radius, -1);
    }
  }
  return Status::kOk;
}

}  // namespace

Status Median_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       int kernel_size) {
  // Comes before the shortcuts; sizes 1 and 3 then return without the limit on the radius.
  if (kernel_size < 1 || kernel_size % 2 == 0) return Status::kInvalidArgument;
  if (kernel_size == 3) return Median3x3_Parallel(pool, bands, src, dst);
  if (kernel_size == 1) {
    CopyPlane(src, dst);
    return Status::kOk;
  }
  // Bad sizes are refused here, on a pool too.
  RETURN_IF_ERROR(MedianHistogram_Columns(src, dst, kernel_size, {0, 0}));
  const int radius = kernel_size / 2;
  if (kernel_size <= kMaxBisectedSide) {
    // Vectors of windows bisect their range many times faster than histograms can be kept, for the
    // same medians.
    return ForEachStripWithScratch<uint8_t>(
        pool, StripsFor(pool, bands, src.height),
        {src.width + 2 * radius, kRowsPerBatch + 2 * radius},
        [&](RowRange rows, Plane8 padded) { LargeMedian_Rows(src, dst, radius, padded, rows); });
  }
  // The strips split the columns.
  return ForEachBand(pool, StripsFor(pool, bands, src.width), [&](RowRange columns) {
    return MedianHistogram_Columns(src, dst, kernel_size, columns);
  });
}

Status Median3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  if (src.Empty()) return Status::kInvalidArgument;
  return ForEachStrip(pool, std::min(bands, kMaxStrips3x3), src.size(),
                      [&](RowRange rows) { Median3x3_Rows(src, dst, rows); });
}

Status Median3x3ColSort_Parallel(ParallelEngine* pool, Plane<const Pixel3> src, Plane<Pixel3> dst) {
  return ForEachStrip(pool, kMaxStrips3x3, src.size(),
                      [&](RowRange rows) { Median3x3ColSort_Rows(src, dst, rows); });
}

Status MedianCross5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return ForEachStrip(pool, bands, src.size(),
                      [&](RowRange rows) { MedianCross5_Rows(src, dst, rows); });
}

Status MedianCorner3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return ForEachStrip(pool, bands, src.size(),
                      [&](RowRange rows) { MedianCorner3_Rows(src, dst, rows); });
}

}  // namespace lumiset
