// The small random generator of the video path's RANSAC, and an integer square root.
#pragma once

#include <cstdint>

namespace lumiset {

// 0 to 32767. Each result is also the state for the next draw.
constexpr uint32_t Ransac_Rand(uint32_t state) { return (state * 214013 + 2531011) >> 16 & 0x7FFF; }

// Rounded down.
constexpr uint32_t Math_ISqrt(uint32_t x) {
  uint32_t root = 0;
  for (uint32_t bit = 1u << 30; bit != 0; bit >>= 2) {
    const bool fits = x >= root + bit;
    if (fits) x -= root + bit;
    root = root / 2 + (fits ? bit : 0);
  }
  return root;
}

}  // namespace lumiset
