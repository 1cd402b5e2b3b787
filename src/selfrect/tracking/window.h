// The tracker's window of samples at a fractional position, and exact sums over it.
#pragma once

#include <optional>
#include <vector>

#include "base/plane.h"
#include "base/saturate.h"

namespace lumiset {

// What must be readable around a level. A window's rows are sampled in whole vectors.
constexpr Size WindowBorder(Size window) { return {RoundUp(window.width, 8), window.height}; }

// A window's top left pixel, and the bilinear weights of it and its three neighbours.
struct WindowPlacement {
  static constexpr int kWeightBits = 14;

  // Nothing if a window with its top left at (x, y) would leave the border of the level.
  static std::optional<WindowPlacement> At(float x, float y, Size window, Size level);

  Point corner;
  int32_t top_left, top_right, bottom_left, bottom_right;
};

class Window {
 public:
  static constexpr int kIntensityFractionBits = 5;

  explicit Window(Size size);

  void SampleIntensities(ConstPlane8 image, const WindowPlacement& placement);
  void SampleDerivatives(Plane<const int16_t> derivatives, const WindowPlacement& placement);

  // The sum of products with a window of derivatives.
  int64_t Dot(const Window& derivatives) const;

  int64_t SumOfAbsoluteDifferences(const Window& other) const;

 private:
  Plane<int16_t> WholeRows();

  Size size_;
  int row_length_;
  std::vector<int16_t> samples_;  // of derivatives, 0 outside the window proper
};

}  // namespace lumiset
