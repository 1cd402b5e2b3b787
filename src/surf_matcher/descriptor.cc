/*
 * Describes the surroundings of a point by 36 numbers that tell how the levels change there. Three
 * by three regions are sampled on a grid whose step follows the point's scale, and each region
 * yields four weighted sums of differences between boxes of the integral image. The result is not
 * normalised here, so stronger contrast gives larger entries.
 */
#include "surf_matcher/descriptor.h"

#include <cmath>

namespace lumiset {
namespace {

constexpr int kRegions = 3;  // along each axis
constexpr int kSamples = 5;  // of a region, along each axis
constexpr int kFirstSample = -9;
constexpr int kWeightBits = 12;

// A normalised Gaussian of sigma 2.5 samples, rounded down.
constexpr int SurfGaussWeights[kSamples][kSamples] = {{54, 69, 75, 69, 54},
                                                      {69, 88, 96, 88, 69},
                                                      {75, 96, 104, 96, 75},
                                                      {69, 88, 96, 88, 69},
                                                      {54, 69, 75, 69, 54}};

// `corner` is the region's first sample.
void DescribeRegion(IntegralPlane integral, Point corner, int step, int32_t* entries) {
  std::array<int32_t, 4> sums = {};
  for (int v = 0; v < kSamples; ++v) {
    for (int u = 0; u < kSamples; ++u) {
      const int x = corner.x + u * step;
      const int y = corner.y + v * step;
      const int32_t whole = IntegralImage_BoxSum(integral, y - step, x - step, 2 * step, 2 * step);
      const int32_t right = IntegralImage_BoxSum(integral, y - step, x, 2 * step, step);
      const int32_t lower = IntegralImage_BoxSum(integral, y, x - step, step, 2 * step);
      // Right half minus left half, from two box sums: a whole of 500 with a right half of 300
      // gives 600 - 500 = 100, as 300 - 200 does.
      const int32_t across = SurfGaussWeights[v][u] * (2 * right - whole);
      const int32_t down = SurfGaussWeights[v][u] * (2 * lower - whole);
      sums[0] += across;
      sums[1] += down;
      // Differences of 100 and -100 cancel to 0 in the signed sum but count as 200 here, which
      // tells fine texture from a flat area.
      sums[2] += std::abs(across);
      sums[3] += std::abs(down);
    }
  }
  // Takes the weights' factor of 4096 off again, rounding down: 8192 becomes 2, and -1 stays -1.
  for (int32_t sum : sums) *entries++ = sum >> kWeightBits;
}

}  // namespace

SurfDescriptor SurfDescriptor_Compute(IntegralPlane integral, const SurfPoint& point) {
  const auto rounded = [](float value) { return static_cast<int>(value + 0.5); };
  const int step = rounded(point.scale);
  const auto start = [=](float centre, int region) {
    return rounded(centre) + (kFirstSample + region * kSamples) * step;
  };
  SurfDescriptor descriptor;
  for (int column = 0; column < kRegions; ++column) {
    for (int row = 0; row < kRegions; ++row) {
      // Regions are stored column by column: column 1, row 2 starts at entry (3 + 2) * 4 = 20.
      DescribeRegion(integral, {start(point.x, column), start(point.y, row)}, step,
                     &descriptor[(column * kRegions + row) * 4]);
    }
  }
  return descriptor;
}

void SurfDescriptor_ComputeAll(IntegralPlane integral, std::span<SurfPoint> points) {
  for (SurfPoint& point : points) point.descriptor = SurfDescriptor_Compute(integral, point);
}

}  // namespace lumiset
