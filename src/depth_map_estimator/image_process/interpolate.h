// Reading a plane between its samples, in single precision.
#pragma once

#include "base/plane.h"

namespace lumiset {

// The integer part of `position` within [low, high]; `low` for a NaN.
inline int ClampedIndex(float position, int low, int high) {
  const float above = position > static_cast<float>(low) ? position : static_cast<float>(low);
  return static_cast<int>(above < static_cast<float>(high) ? above : static_cast<float>(high));
}

// The value at (x + fx, y + fy), from the four samples of which (x, y) is the top left. The
// right-hand two lie `step` elements further.
template <typename T>
float Bilinear(Plane<T> plane, int x, int y, float fx, float fy, int step = 1) {
  const auto across = [=](const T* row) {
    return static_cast<float>(row[x]) + fx * static_cast<float>(row[x + step] - row[x]);
  };
  const float top = across(plane.Row(y));
  return top + fy * (across(plane.Row(y + 1)) - top);
}

}  // namespace lumiset
