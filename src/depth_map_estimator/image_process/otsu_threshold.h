// The level that best splits the histogram of an 8-bit plane in two.
#pragma once

#include <array>

#include "base/plane.h"

namespace lumiset {

// The share of the plane's pixels at each level.
std::array<double, 256> Histogram_Normalized(ConstPlane8 plane);

struct OtsuSplit {
  int threshold = 0;  // the last level of the lower class; 0 when no level splits the plane
  // The means of the classes up to the threshold and above it, truncated; 0 without a split.
  uint32_t lower_mean = 0;
  uint32_t upper_mean = 0;
};

// The threshold of the largest variance between the two classes. Levels that leave less than a
// thousandth of the pixels on either side are not tried.
OtsuSplit Threshold_Otsu(ConstPlane8 plane);

}  // namespace lumiset
