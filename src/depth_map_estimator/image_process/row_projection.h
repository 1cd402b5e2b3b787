// Following a row of pixels through a homography, by additions in single precision.
#pragma once

#include "linear_algebra/homography.h"

namespace lumiset {

inline Matrix3<float> Narrowed(const Homography& homography) {
  Matrix3<float> narrow;
  for (size_t i = 0; i < narrow.elements.size(); ++i) {
    narrow.elements[i] = static_cast<float>(homography.elements[i]);
  }
  return narrow;
}

// The homogeneous image (x, y, w) of the current pixel.
struct RowProjection {
  RowProjection(const Matrix3<float>& h, const Vector3<float>& start)
      : x(start[0]),
        y(start[1]),
        w(start[2]),
        dx(h(0, 0)),
        dy(h(1, 0)),
        dw(std::abs(h(2, 0)) < 1e-7 ? 0 : h(2, 0)) {}

  bool IsAffine() const { return dw == 0; }

  void Advance(float pixels = 1) {
    x += pixels * dx;
    y += pixels * dy;
    w += pixels * dw;
  }

  float x, y, w;
  float dx, dy, dw;
};

}  // namespace lumiset
