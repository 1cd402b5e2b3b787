// Full-range BT.601 YUV to B, G, R with Q14 coefficients: finer than the format converters' own.
#pragma once

#include "base/plane.h"
#include "base/saturate.h"

namespace lumiset {

constexpr Pixel3 YuvToBgrQ14(uint8_t luma, uint8_t u, uint8_t v) {
  constexpr int kFractionBits = 14;
  const int cb = u - 128;
  const int cr = v - 128;
  // The luma has no fraction, so it can be added after the rounding, in 16 bits.
  const auto channel = [luma](int offset) {
    return ClampToByte(static_cast<int16_t>(luma + RoundShift(offset, kFractionBits)));
  };
  return {{channel(29049 * cb), channel(-11698 * cr - 5636 * cb), channel(22987 * cr)}};
}

}  // namespace lumiset
