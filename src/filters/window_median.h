// The medians of a run of square windows along a row.
#pragma once

#include <array>
#include <cstdint>

#include "base/plane.h"

namespace lumiset {

// Counts by value, and by sixteenths of the scale to shorten the search.
class TwoLevelHistogram {
 public:
  void Add(uint8_t value, int count) {
    coarse_[value / kFinePerCoarse] += count;
    fine_[value] += count;
  }

  void AddColumn(ConstPlane8 plane, int x, int count) {
    for (int y : plane.Rows()) Add(plane.At(x, y), count);
  }

  // The value that has `rank` others before it.
  uint8_t Select(int64_t rank) const {
    int bin = 0;
    while (rank >= coarse_[bin]) rank -= coarse_[bin++];
    int value = bin * kFinePerCoarse;
    while (rank >= fine_[value]) rank -= fine_[value++];
    return value;
  }

 private:
  static constexpr int kFinePerCoarse = 16;

  std::array<uint32_t, 256 / kFinePerCoarse> coarse_ = {};
  std::array<uint32_t, 256> fine_ = {};
};

// The widest window whose medians are found by bisecting vectors of them.
inline constexpr int kMaxBisectedSide = 15;

// Runs of at least this many windows are filtered with whole vectors on every processor.
inline constexpr int kMedianRunLength = 32;

// `windows` is as high as a window, which is odd, and holds windows.width - windows.height + 1 of
// them side by side. Writes the median of each.
void WindowMedians(ConstPlane8 windows, uint8_t* out);

}  // namespace lumiset
