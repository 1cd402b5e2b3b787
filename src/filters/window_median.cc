#include "filters/window_median.h"

#include "base/simd.h"

namespace lumiset {
namespace {

constexpr hn::CappedTag<uint8_t, kMedianRunLength> kBytes;
constexpr int kLanes = hn::MaxLanes(kBytes);
using Bytes = hn::Vec<decltype(kBytes)>;

// Slides one histogram along the run, at two columns a step.
void MedianWindow_Histogram(ConstPlane8 windows, uint8_t* out, int count) {
  const int side = windows.height;
  TwoLevelHistogram histogram;
  for (int x = 0; x < side - 1; ++x) histogram.AddColumn(windows, x, 1);
  for (int x = 0; x < count; ++x) {
    histogram.AddColumn(windows, x + side - 1, 1);
    out[x] = histogram.Select(int64_t{side} * side / 2);
    histogram.AddColumn(windows, x, -1);
  }
}

// A vector of windows at once: halves the range of each one's values until only the median is
// left. That is eight rounds at most, and on a smooth map seldom more than two. A kSide of 0 stands
// for any.
template <int kSide>
Bytes BisectMedians(ConstPlane8 windows, int x) {
  const int side = kSide != 0 ? kSide : windows.height;
  const auto for_each_pixel = [&](const auto& visit) {
    for (int y = 0; y < side; ++y) {
      const uint8_t* row = windows.Row(y) + x;
      for (int i = 0; i < side; ++i) visit(hn::LoadU(kBytes, row + i));
    }
  };
  Bytes low = hn::Set(kBytes, 255);
  Bytes high = hn::Zero(kBytes);
  for_each_pixel([&](Bytes pixel) {
    low = hn::Min(low, pixel);
    high = hn::Max(high, pixel);
  });

  const Bytes half = hn::Set(kBytes, side * side / 2);
  while (!hn::AllTrue(kBytes, hn::Eq(low, high))) {
    const Bytes middle = hn::AverageRound(low, high);
    Bytes below = hn::Zero(kBytes);
    for_each_pixel([&](Bytes pixel) {
      below = hn::Sub(below, hn::VecFromMask(kBytes, hn::Lt(pixel, middle)));
    });
    const auto too_high = hn::Gt(below, half);
    high = hn::IfThenElse(too_high, hn::Sub(middle, hn::Set(kBytes, 1)), high);
    low = hn::IfThenElse(too_high, low, middle);
  }
  return low;
}

template <int kSide>
void MedianWindow_Bisection(ConstPlane8 windows, uint8_t* out, int count) {
  for (int x = 0; x < count; x += kLanes) {
    const int first = std::min(x, count - kLanes);
    hn::StoreU(BisectMedians<kSide>(windows, first), kBytes, out + first);
  }
}

}  // namespace

void WindowMedians(ConstPlane8 windows, uint8_t* out) {
  const int side = windows.height;
  const int count = windows.width - side + 1;
  if (side > kMaxBisectedSide || count < kLanes) return MedianWindow_Histogram(windows, out, count);
  // The two sizes that the still path uses get unrolled loops.
  if (side == 7) return MedianWindow_Bisection<7>(windows, out, count);
  if (side == 9) return MedianWindow_Bisection<9>(windows, out, count);
  MedianWindow_Bisection<0>(windows, out, count);
}

}  // namespace lumiset
