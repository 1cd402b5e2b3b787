#include "filters/box.h"

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

constexpr int kBoxStrips = 16;
constexpr int kReciprocalBits = 22;

// Up to here a window's sum fits 16 bits, and adding its columns beats a running sum.
constexpr int kMaxNarrowRadius = 7;

constexpr uint32_t WindowArea(uint32_t radius) { return (2 * radius + 1) * (2 * radius + 1); }

constexpr uint8_t RoundedMean(uint32_t sum, uint32_t reciprocal) {
  return RoundShift(sum * reciprocal, kReciprocalBits);
}

constexpr uint32_t ReciprocalOfArea(int radius) {
  return (1u << kReciprocalBits) / WindowArea(radius);
}

// The sum of each column over the rows of the window around row `y`.
template <typename Sum, typename T>
void ColumnSums_Init(Sum* __restrict sums, Plane<const T> src, int y, int radius) {
  std::fill_n(sums, src.width, Sum{0});
  for (int row = y - radius; row <= y + radius; ++row) {
    const T* in = src.ClampedRow(row);
    for (int x = 0; x < src.width; ++x) sums[x] += in[x];
  }
}

// Moves that window from row `y` - 1 to row `y`.
template <typename Sum, typename T>
void ColumnSums_Update(Sum* __restrict sums, Plane<const T> src, int y, int radius) {
  const T* entering = src.ClampedRow(y + radius);
  const T* leaving = src.ClampedRow(y - radius - 1);
  for (int x = 0; x < src.width; ++x) sums[x] += Sum(entering[x]) - Sum(leaving[x]);
}

// Calls `finish_row(y, columns, spare)` for every row of `rows`. The window of pixel x covers
// columns[x] to columns[x + 2 * radius]; `spare` has room for one element more than `columns`.
template <typename Sum, typename T, typename FinishRow>
void ColumnSums_Rows(Plane<const T> src, int radius, Plane<Sum> scratch, RowRange rows,
                     const FinishRow& finish_row) {
  Sum* sums = scratch.Row(0) + radius;
  ColumnSums_Init(sums, src, rows.first, radius);
  for (int y : rows) {
    if (y > rows.first) ColumnSums_Update(sums, src, y, radius);
    RepeatRowEnds(sums, src.width, radius);
    finish_row(y, scratch.Row(0), scratch.Row(1));
  }
}

// Calls `strip(rows, scratch)` with scratch enough for ColumnSums_Rows.
template <typename Sum, typename T, typename Strip>
Status ForEachStripOfColumnSums(ParallelEngine* pool, const Bands& strips, Plane<const T> src,
                                int radius, MemContext context, const Strip& strip) {
  if (radius < 0 || radius > kMaxBoxRadius) return Status::kInvalidArgument;
  if (src.Empty()) return Status::kOk;
  return ForEachStripWithScratch<Sum>(pool, strips, {src.width + 2 * radius + 1, 2}, strip,
                                      context);
}

// A `finish_row` that sets dst = mean(sum of the window), at any radius. Unsigned totals may wrap:
// only differences count.
template <typename Sum, typename Out, typename Mean>
auto WindowMeans(Plane<Out> dst, int radius, Mean mean) {
  return [=](int y, const Sum* columns, Sum* totals) {
    const int side = 2 * radius + 1;
    const int count = dst.width + 2 * radius;
    Sum total = totals[0] = 0;
#pragma GCC unroll 4
    for (int x = 0; x < count; ++x) totals[x + 1] = total += columns[x];
    FillRow(dst.Row(y), dst.width, [=](int x) { return mean(totals[x + side] - totals[x]); });
  };
}

template <int kRadius>
void NarrowBoxRow(const uint16_t* columns, uint8_t* out, int width) {
  FillRow(out, width, [=](int x) {
    uint16_t sum = 0;
    for (int i = 0; i <= 2 * kRadius; ++i) sum += columns[x + i];
    return RoundedMean(sum, ReciprocalOfArea(kRadius));
  });
}

constexpr std::array<void (*)(const uint16_t*, uint8_t*, int), kMaxNarrowRadius + 1> kNarrowRows = {
    NarrowBoxRow<0>, NarrowBoxRow<1>, NarrowBoxRow<2>, NarrowBoxRow<3>,
    NarrowBoxRow<4>, NarrowBoxRow<5>, NarrowBoxRow<6>, NarrowBoxRow<7>};

// Small windows add their columns in 16 bits, which the scratch has twice the room for.
void BoxFilter_Rows(ConstPlane8 src, Plane8 dst, int radius, Plane<uint32_t> scratch,
                    RowRange rows) {
  if (radius <= kMaxNarrowRadius) {
    ColumnSums_Rows(src, radius, PlaneCast<uint16_t>(scratch), rows,
                    [&](int y, const uint16_t* columns, uint16_t*) {
                      kNarrowRows[radius](columns, dst.Row(y), src.width);
                    });
    return;
  }
  const uint32_t reciprocal = ReciprocalOfArea(radius);
  ColumnSums_Rows(src, radius, scratch, rows, WindowMeans<uint32_t>(dst, radius, [=](uint32_t sum) {
                    return RoundedMean(sum, reciprocal);
                  }));
}

// Doubles hold sums of integers exactly, and those of floats with no drift to speak of.
template <typename T>
Status BoxMean(ParallelEngine* pool, int bands, Plane<const T> src, Plane<float> dst, int radius) {
  const float reciprocal = 1.0f / static_cast<float>(WindowArea(radius));
  const auto mean = WindowMeans<double>(
      dst, radius, [=](double sum) { return static_cast<float>(sum) * reciprocal; });
  return ForEachStripOfColumnSums<double>(pool, StripsFor(pool, bands, src.height), src, radius,
                                          kProcessHeap, [&](RowRange rows, Plane<double> scratch) {
                                            ColumnSums_Rows(src, radius, scratch, rows, mean);
                                          });
}

}  // namespace

Status BoxFilter_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst, int radius,
                          MemContext scratch) {
  return ForEachStripOfColumnSums<uint32_t>(
      pool, BandsFor(pool, kBoxStrips, src.height), src, radius, scratch,
      [&](RowRange rows, Plane<uint32_t> sums) { BoxFilter_Rows(src, dst, radius, sums, rows); });
}

Status BoxMeanU8_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane<float> dst,
                          int radius) {
  return BoxMean(pool, bands, src, dst, radius);
}

Status BoxMeanU16_Parallel(ParallelEngine* pool, int bands, Plane<const uint16_t> src,
                           Plane<float> dst, int radius) {
  return BoxMean(pool, bands, src, dst, radius);
}

Status BoxMeanF32_Parallel(ParallelEngine* pool, int bands, Plane<const float> src,
                           Plane<float> dst, int radius) {
  return BoxMean(pool, bands, src, dst, radius);
}

}  // namespace lumiset
