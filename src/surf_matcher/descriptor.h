// Interest points, and the upright Haar-wavelet descriptor by which they are recognised.
#pragma once

#include <array>
#include <span>

#include "surf_matcher/integral_image.h"

namespace lumiset {

// For each of 3 x 3 regions, column by column: the sums of the horizontal and of the vertical
// response, and those of their magnitudes. It is not normalised.
using SurfDescriptor = std::array<int32_t, 36>;

struct SurfPoint {
  float x = 0;
  float y = 0;
  float scale = 0;              // the distance of the descriptor's samples
  bool laplacian_sign = false;  // true for a dark blob
  int32_t response = 0;
  SurfDescriptor descriptor = {};
};

// The image must reach ten times the scale to the left of and above a point, and six times to the
// right and below.
SurfDescriptor SurfDescriptor_Compute(IntegralPlane integral, const SurfPoint& point);
void SurfDescriptor_ComputeAll(IntegralPlane integral, std::span<SurfPoint> points);

// The sum of the squared differences, modulo 2^32.
inline int32_t SurfDescriptor_Ssd(const SurfDescriptor& a, const SurfDescriptor& b) {
  uint32_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const uint32_t difference = static_cast<uint32_t>(a[i]) - static_cast<uint32_t>(b[i]);
    sum += difference * difference;
  }
  return static_cast<int32_t>(sum);
}

}  // namespace lumiset
