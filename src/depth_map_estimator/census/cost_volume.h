// The matching costs of the coarse grid, which takes every `scale`-th column and row of the
// matching-size images.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/geometry.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// The disparities searched, main minus auxiliary position along the baseline; both inclusive.
struct LevelRange {
  int min = 0;
  int max = 0;

  constexpr int Count() const { return max - min + 1; }
};

// `levels` costs for each pixel of `grid`, pixel by pixel. Entry k of a pixel belongs to the
// disparity range.max - k: the first entry is the nearest.
template <typename T>
struct CostPlanes {
  T* data = nullptr;
  Size grid;
  int levels = 0;

  T* At(int x, int y) const { return data + (size_t(y) * grid.width + x) * levels; }
  size_t Count() const { return grid.Area() * levels; }
  operator CostPlanes<const T>() const { return {data, grid, levels}; }
};

using CostVolume = CostPlanes<uint16_t>;
using ConstCostVolume = CostPlanes<const uint16_t>;

// The largest difference of two pixels in any one channel.
constexpr int Color_MaxChannelDiff(const Pixel3& a, const Pixel3& b) {
  int most = 0;
  for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(a.channel[c] - b.channel[c]));
  return most;
}

// The mean of the three channels' differences, rounded down.
constexpr int Color_MeanChannelDiff(const Pixel3& a, const Pixel3& b) {
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += std::abs(a.channel[c] - b.channel[c]);
  return sum / 3;
}

// The first plane of an image of three bytes a pixel.
inline Plane<Pixel3> PixelsOf(const ImageDescriptor& image) {
  return {reinterpret_cast<Pixel3*>(image.plane[0]), image.width, image.height, image.pitch[0]};
}

}  // namespace lumiset
