#include "filters/morphology.h"

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

// The widest window reaches this far beyond either end of a row.
constexpr int kMargin = 4;

struct Greatest {
  static uint8_t Of(uint8_t a, uint8_t b) { return std::max(a, b); }
};

struct Least {
  static uint8_t Of(uint8_t a, uint8_t b) { return std::min(a, b); }
};

// The extremum of sample(-kRadius) ... sample(kRadius).
template <typename Pick, int kRadius, typename Sample>
uint8_t Extremum(const Sample& sample) {
  uint8_t best = sample(-kRadius);
  for (int i = 1 - kRadius; i <= kRadius; ++i) best = Pick::Of(best, sample(i));
  return best;
}

// The extremum of each column over the rows around `y`, in a scratch row with margins. For an
// extremum, repeating the edge is the same as clipping the window.
template <typename Pick, int kRadius>
const uint8_t* ColumnExtrema(ConstPlane8 src, int y, uint8_t* scratch) {
  uint8_t* columns = scratch + kMargin;
  FillRow(columns, src.width, [rows = RowsAround<kRadius>(src, y)](int x) {
    return Extremum<Pick, kRadius>([&](int dy) { return rows[kRadius + dy][x]; });
  });
  RepeatRowEnds(columns, src.width, kMargin);
  return columns;
}

template <typename Pick, int kRadius>
void SquareRow(ConstPlane8 src, int y, uint8_t* out, Plane8 scratch) {
  const uint8_t* columns = ColumnExtrema<Pick, kRadius>(src, y, scratch.Row(0));
  FillRow(out, src.width,
          [=](int x) { return Extremum<Pick, kRadius>([&](int dx) { return columns[x + dx]; }); });
}

// The rounded window is a 7x7 square with three pixels more on either side, one above, one below.
template <typename Pick>
void RoundRow(ConstPlane8 src, int y, uint8_t* out, Plane8 scratch) {
  const uint8_t* columns = ColumnExtrema<Pick, 3>(src, y, scratch.Row(0));
  const uint8_t* sides = ColumnExtrema<Pick, 1>(src, y, scratch.Row(1));
  const uint8_t* top = src.ClampedRow(y - 4);
  const uint8_t* bottom = src.ClampedRow(y + 4);
  FillRow(out, src.width, [=](int x) {
    const uint8_t square = Extremum<Pick, 3>([&](int dx) { return columns[x + dx]; });
    const uint8_t rim = Pick::Of(Pick::Of(sides[x - 4], sides[x + 4]), Pick::Of(top[x], bottom[x]));
    return Pick::Of(square, rim);
  });
}

using RowFilter = void (*)(ConstPlane8 src, int y, uint8_t* out, Plane8 scratch);

Status FilterRows(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, RowFilter filter) {
  if (src.Empty()) return Status::kOk;
  const auto filter_rows = [&](RowRange rows, Plane8 scratch) {
    for (int y : rows) filter(src, y, dst.Row(y), scratch);
  };
  return ForEachStripWithScratch<uint8_t>(pool, BandsFor(pool, bands, src.height),
                                          {src.width + 2 * kMargin, 2}, filter_rows);
}

}  // namespace

Status MaxFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, SquareRow<Greatest, 1>);
}

Status MinFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, SquareRow<Least, 1>);
}

Status MaxFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, SquareRow<Greatest, 3>);
}

Status MinFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, SquareRow<Least, 3>);
}

Status MaxFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, RoundRow<Greatest>);
}

Status MinFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return FilterRows(pool, bands, src, dst, RoundRow<Least>);
}

}  // namespace lumiset
