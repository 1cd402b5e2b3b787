// Projective maps of the image plane.
#pragma once

#include "linear_algebra/matrix3.h"

namespace lumiset {

// Takes (x, y) to (X / W, Y / W), where (X, Y, W) is its product with (x, y, 1).
using Homography = Matrix3<double>;

struct Position {
  double x = 0;
  double y = 0;
};

// Not finite for a point that `h` sends to infinity.
inline Position HomographyApply(const Homography& h, Position point) {
  const Vector3<double> mapped = h * Vector3<double>{point.x, point.y, 1};
  const double scale = 1 / mapped[2];
  return {mapped[0] * scale, mapped[1] * scale};
}

}  // namespace lumiset
