// The integer square roots that a window's contrast is taken with.
#pragma once

#include <cstdint>

namespace lumiset {

// From a table of 256 entries: exact below 256, and never above the true root. -1 if negative.
int32_t FaceDetect_ISqrtTable(int32_t value);

// Rounded down, exactly.
constexpr uint32_t FaceDetect_ISqrt64(uint64_t value) {
  uint64_t root = 0;
  for (uint64_t bit = uint64_t{1} << 62; bit != 0; bit >>= 2) {
    const uint64_t trial = root + bit;
    root >>= 1;
    if (value >= trial) {
      value -= trial;
      root += bit;
    }
  }
  return static_cast<uint32_t>(root);
}

}  // namespace lumiset
