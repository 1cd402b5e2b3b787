// The resizers beside the bilinear one: nearest neighbour and bicubic.
#pragma once

#include <array>

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// The planes are given as bytes, with 1 or 3 `channels` to a pixel; other counts write nothing.
Status Resize_Nearest(MemContext context, ConstPlane8 src, Plane8 dst, int channels);

// The cubic convolution kernel (a = -0.5) at the distances t and 1 + t. Distances and weights are
// both in units of 1 / kCubicOne.
struct CubicWeights {
  int16_t near;
  int16_t far;
};

inline constexpr int kCubicBits = 10;
inline constexpr int kCubicOne = 1 << kCubicBits;

constexpr std::array<CubicWeights, kCubicOne + 1> CubicTable_Build() {
  std::array<CubicWeights, kCubicOne + 1> table = {};
  for (int i = 0; i <= kCubicOne; ++i) {
    const double t = static_cast<double>(i) / kCubicOne;
    const double u = t + 1;
    table[i] = {static_cast<int16_t>(kCubicOne * ((1.5 * t - 2.5) * t * t + 1) + 0.5),
                static_cast<int16_t>(kCubicOne * (((-0.5 * u + 2.5) * u - 4) * u + 2) + 0.5)};
  }
  return table;
}

// Aligns the top left pixels, not the centres. kInvalidArgument for a side below 5.
Status Resize_BicubicPlane(MemContext context, ConstPlane8 src, Plane8 dst);

}  // namespace lumiset
