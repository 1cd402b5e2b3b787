// How strongly a render blurs for the intensity that the user has chosen.
#pragma once

#include <algorithm>
#include <array>

namespace lumiset {

inline constexpr int kTopBlurLevel = 50;

// From 0 to kTopBlurLevel, for intensities from 0 to 100; the levels come faster towards the top.
constexpr int BlurLevelOf(int intensity) {
  // The least intensity of each level from 1 on.
  constexpr std::array<int, kTopBlurLevel> kThresholds = {
      3,  6,  9,  12, 15, 17, 20, 23, 25, 28, 30, 33, 35, 38, 40, 42, 44,
      47, 49, 51, 53, 55, 57, 59, 60, 62, 64, 66, 67, 69, 71, 72, 74, 75,
      77, 79, 80, 82, 84, 85, 86, 88, 89, 91, 92, 94, 96, 97, 98, 100};
  return static_cast<int>(std::upper_bound(kThresholds.begin(), kThresholds.end(), intensity) -
                          kThresholds.begin());
}

}  // namespace lumiset
