/*
 * Finds the greatest or least value in a window by combining extrema along rows with extrema down
 * columns. The 3x3 filter takes columns first, into one scratch row; the larger ones take rows
 * first and keep the results in rings of rows that SlideRingWindow moves down the plane. Filter
 * gives each strip its own scratch, and a strip computes the rows it needs beyond its ends itself,
 * so strips do not wait for each other. Neighbouring source rows are read after output rows are
 * written, so `dst` must not overlap `src`.
 */
#include "filters/morphology.h"

#include <array>

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

// The comparison is passed as a type, so dilation and erosion share the code below with the choice
// fixed at compile time.
struct Greatest {
  static uint8_t Of(uint8_t a, uint8_t b) { return a < b ? b : a; }
};

struct Least {
  static uint8_t Of(uint8_t a, uint8_t b) { return a < b ? a : b; }
};

// Rows of the 7x7 window, and of the rounded one in each of its two widths.
constexpr int kSquareRadius = 3;
constexpr int kRoundRadius = 4;
constexpr int kRingRows = 2 * kRoundRadius + 1;

// out[x] = the extremum of in[x - kRadius .. x + kRadius], clipped to the row.
template <typename Pick, int kRadius>
void RowExtremum(uint8_t* __restrict out, const uint8_t* __restrict in, int width) {
  const auto clipped = [&](int x) {
    uint8_t best = in[std::max(x - kRadius, 0)];
    for (int i = std::max(x - kRadius, 0) + 1; i <= std::min(x + kRadius, width - 1); ++i) {
      best = Pick::Of(best, in[i]);
    }
    out[x] = best;
  };
  // Never below kRadius, so that narrow rows give the middle loop a count of 0 and not a negative
  // one. With radius 3, width 10 has its full windows at 3 to 6; width 4 has none, and the clipped
  // loops take 0 to 2 and then 3.
  const int inner_end = std::max(width - kRadius, kRadius);
  for (int x = 0; x < std::min(kRadius, width); ++x) clipped(x);
  // Both pointers are shifted by kRadius, so x = 0 here is pixel kRadius, the first with a full
  // window.
  FillRow(out + kRadius, inner_end - kRadius, [centre = in + kRadius](int x) {
    uint8_t best = centre[x - kRadius];
    for (int i = 1 - kRadius; i <= kRadius; ++i) best = Pick::Of(best, centre[x + i]);
    return best;
  });
  for (int x = std::max(inner_end, kRadius); x < width; ++x) clipped(x);
}

// out[x] = the extremum of rows[i][x] over all the rows.
template <typename Pick, size_t kCount>
void ColumnExtremum(const std::array<const uint8_t*, kCount>& rows, uint8_t* out, int width) {
  FillRow(out, width, [&rows](int x) {
    uint8_t best = rows[0][x];
    for (size_t i = 1; i < kCount; ++i) best = Pick::Of(best, rows[i][x]);
    return best;
  });
}

template <typename Pick>
void Filter3x3_Rows(ConstPlane8 src, Plane8 dst, Plane8 scratch, RowRange rows) {
  uint8_t* columns = scratch.Row(0);
  for (int y : rows) {
    // RowsAround repeats the edge rows, which cannot change an extremum, so the result is that of
    // a clipped window.
    ColumnExtremum<Pick>(RowsAround<1>(src, y), columns, src.width);
    RowExtremum<Pick, 1>(dst.Row(y), columns, src.width);
  }
}

template <typename Pick, void (*kRow7)(uint8_t*, const uint8_t*, int)>
void Filter7x7_Rows(ConstPlane8 src, Plane8 dst, Plane8 ring, RowRange rows) {
  // Each source row is reduced to its 7-pixel extrema once per strip and then serves up to seven
  // output rows.
  SlideRingWindow<kSquareRadius>(
      ring, rows, [&](uint8_t* out, int v) { kRow7(out, src.ClampedRow(v), src.width); },
      [&](const auto& window, int y) { ColumnExtremum<Pick>(window, dst.Row(y), src.width); });
}

// `rings` holds the 7-pixel extrema in its first kRingRows rows and the 9-pixel ones after them.
template <typename Pick, void (*kRow7)(uint8_t*, const uint8_t*, int),
          void (*kRow9)(uint8_t*, const uint8_t*, int)>
void FilterRound9x9_Rows(ConstPlane8 src, Plane8 dst, Plane8 rings, RowRange rows) {
  const Plane8 narrow = rings.CropRows({0, kRingRows});
  const Plane8 wide = rings.CropRows({kRingRows, 2 * kRingRows});
  const auto pass = [&](uint8_t* narrow_row, int v) {
    kRow7(narrow_row, src.ClampedRow(v), src.width);
    // The wide ring is filled in step with the narrow one, by the same v, because SlideRingWindow
    // knows only the narrow ring.
    kRow9(RingRow(wide, v), src.ClampedRow(v), src.width);
  };
  // The three middle rows take 9 pixels, the next two on either side 7, the outermost only 1.
  const auto combine = [&](const auto& seven, int y) {
    // seven[i] belongs to row y - 4 + i, so 1, 2, 6 and 7 are rows y - 3, y - 2, y + 2 and y + 3.
    // Rows y - 1 to y + 1 come from the wide ring, already filled as far as y + 4. The outermost
    // rows count a single pixel, so the source itself serves.
    const std::array<const uint8_t*, kRingRows> window = {
        src.ClampedRow(y - 4), seven[1], seven[2], RingRow(wide, y - 1), RingRow(wide, y),
        RingRow(wide, y + 1),  seven[6], seven[7], src.ClampedRow(y + 4)};
    ColumnExtremum<Pick>(window, dst.Row(y), src.width);
  };
  SlideRingWindow<kRoundRadius>(narrow, rows, pass, combine);
}

// A named function, since the row filters take their passes as template arguments. Radius 3 makes
// 7 pixels.
void MaxFilter_Row7(uint8_t* out, const uint8_t* in, int width) {
  RowExtremum<Greatest, kSquareRadius>(out, in, width);
}
void MinFilter_Row7(uint8_t* out, const uint8_t* in, int width) {
  RowExtremum<Least, kSquareRadius>(out, in, width);
}
void MaxFilter_Row9(uint8_t* out, const uint8_t* in, int width) {
  RowExtremum<Greatest, kRoundRadius>(out, in, width);
}
void MinFilter_Row9(uint8_t* out, const uint8_t* in, int width) {
  RowExtremum<Least, kRoundRadius>(out, in, width);
}

void MaxFilter3x3_Rows(ConstPlane8 src, Plane8 dst, Plane8 scratch, RowRange rows) {
  Filter3x3_Rows<Greatest>(src, dst, scratch, rows);
}
void MinFilter3x3_Rows(ConstPlane8 src, Plane8 dst, Plane8 scratch, RowRange rows) {
  Filter3x3_Rows<Least>(src, dst, scratch, rows);
}
void MaxFilter7x7_Rows(ConstPlane8 src, Plane8 dst, Plane8 ring, RowRange rows) {
  Filter7x7_Rows<Greatest, MaxFilter_Row7>(src, dst, ring, rows);
}
void MinFilter7x7_Rows(ConstPlane8 src, Plane8 dst, Plane8 ring, RowRange rows) {
  Filter7x7_Rows<Least, MinFilter_Row7>(src, dst, ring, rows);
}
void MaxFilterRound9x9_Rows(ConstPlane8 src, Plane8 dst, Plane8 rings, RowRange rows) {
  FilterRound9x9_Rows<Greatest, MaxFilter_Row7, MaxFilter_Row9>(src, dst, rings, rows);
}
void MinFilterRound9x9_Rows(ConstPlane8 src, Plane8 dst, Plane8 rings, RowRange rows) {
  FilterRound9x9_Rows<Least, MinFilter_Row7, MinFilter_Row9>(src, dst, rings, rows);
}

using FilterRows = void (*)(ConstPlane8 src, Plane8 dst, Plane8 scratch, RowRange rows);

// Every strip has `scratch_rows` rows of scratch to itself.
Status Filter(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int scratch_rows,
              FilterRows filter_rows) {
  // An empty plane counts as done, and no scratch is asked for.
  if (src.Empty()) return Status::kOk;
  return ForEachStripWithScratch<uint8_t>(
      pool, BandsFor(pool, bands, src.height), {src.width, scratch_rows},
      [&](RowRange rows, Plane8 scratch) { filter_rows(src, dst, scratch, rows); });
}

}  // namespace

Status MaxFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Filter(pool, bands, src, dst, 1, MaxFilter3x3_Rows);
}

Status MinFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Filter(pool, bands, src, dst, 1, MinFilter3x3_Rows);
}

Status MaxFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  // The ring must hold all 7 rows of the window: with fewer, a new row would overwrite one still
  // in use.
  return Filter(pool, bands, src, dst, 2 * kSquareRadius + 1, MaxFilter7x7_Rows);
}

Status MinFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Filter(pool, bands, src, dst, 2 * kSquareRadius + 1, MinFilter7x7_Rows);
}

Status MaxFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  // Two rings of 9 rows, 18 in all: the 7-pixel extrema and the 9-pixel ones.
  return Filter(pool, bands, src, dst, 2 * kRingRows, MaxFilterRound9x9_Rows);
}

Status MinFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Filter(pool, bands, src, dst, 2 * kRingRows, MinFilterRound9x9_Rows);
}

}  // namespace lumiset
