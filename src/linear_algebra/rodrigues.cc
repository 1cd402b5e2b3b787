/*
 * Converts rotation vectors to matrices by Rodrigues' formula and back, with optional derivatives
 * in both directions. The way back first replaces the input by its orthogonal factor, then reads
 * the axis from the antisymmetric part and the angle from the trace. Angles near zero and near a
 * half turn take separate branches, because the axis cannot be had there by dividing by the angle
 * or its sine.
 */
#include "linear_algebra/rodrigues.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "linear_algebra/calib_matrix.h"

namespace lumiset {
namespace {

using Mat = Matrix3<float>;
using Vec = Vector3<float>;

constexpr auto kNoAngle = static_cast<float>(std::numeric_limits<double>::epsilon());
constexpr float kNoSine = 1e-5f;

// The matrix whose product with w is v x w.
constexpr Mat CrossMatrix(const Vec& v) { return {0, -v[2], v[1], v[2], 0, -v[0], -v[1], v[0], 0}; }

constexpr Mat Outer(const Vec& a, const Vec& b) {
  Mat product;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) product(r, c) = a[r] * b[c];
  }
  return product;
}

constexpr Vec Unit(int axis) {
  Vec unit = {};
  unit[axis] = 1;
  return unit;
}

// These are the derivatives of the rotation matrix at the zero vector, and also, by element, those
// of the antisymmetric differences in CalibRodrigues_MatrixToVector.
RodriguesJacobian Generators(float factor) {
  return {CrossMatrix(Unit(0)) * factor, CrossMatrix(Unit(1)) * factor,
          CrossMatrix(Unit(2)) * factor};
}

// A change of one component changes both the angle and the axis.
Mat DerivativeByComponent(const Vec& axis, float angle, int component) {
  const float cosine = std::cos(angle), sine = std::sin(angle);
  const Mat by_angle =
      Mat::Identity() * -sine + Outer(axis, axis) * sine + CrossMatrix(axis) * cosine;
  Vec axis_change = Unit(component);
  // The part along the axis changes the angle alone. For the vector (0, 0, 2), component 0 turns
  // the axis by (0.5, 0, 0) and keeps the angle, while component 2 keeps the axis.
  for (int i = 0; i < 3; ++i) axis_change[i] = (axis_change[i] - axis[i] * axis[component]) / angle;
  return by_angle * axis[component] +
         (Outer(axis_change, axis) + Outer(axis, axis_change)) * (1 - cosine) +
         CrossMatrix(axis_change) * sine;
}

Mat NearestRotation(const Mat& matrix) {
  Mat u = matrix, v;
  Vec singular_values, work;
  CalibSvd_Decompose(u.elements.data(), 3, 3, singular_values.data(), v.elements.data(),
                     work.data());
  // Leaving out the singular values sets them to 1, which removes stretch and shear.
  return CalibMat3_Mul(u, CalibMat3_Transpose(v));
}

// The matrix is symmetric then, so the axis must be read from its diagonal.
Vec HalfTurnAxis(const Mat& r) {
  // At a half turn r(i, i) is 2 axis[i]² - 1; rounding can push it below -1, hence the bound at 0.
  const auto magnitude = [&](int i) { return std::sqrt(std::max((r(i, i) + 1) / 2, 0.0f)); };
  const float x = magnitude(0);
  const float y = r(0, 1) < 0 ? -magnitude(1) : magnitude(1);
  float z = r(0, 2) < 0 ? -magnitude(2) : magnitude(2);
  // With x near 0, r(0, 1) and r(0, 2) say little about signs, so r(1, 2) = 2yz decides. For the
  // axis (0, 0.6, -0.8) it is -0.96, and z is turned negative.
  if (x < std::abs(y) && x < std::abs(z) && (r(1, 2) > 0) != (y * z > 0)) z = -z;
  return Normalized(Vec{x, y, z});
}

}  // namespace

Mat CalibRodrigues_VectorToMatrix(const Vec& vector, RodriguesJacobian* jacobian) {
  const float angle = Length(vector);
  if (angle < kNoAngle) {
    if (jacobian) *jacobian = Generators(1);
    return Mat::Identity();
  }
  const Vec axis = Normalized(vector);
  if (jacobian) {
    for (int i = 0; i < 3; ++i) (*jacobian)[i] = DerivativeByComponent(axis, angle, i);
  }
  const float cosine = std::cos(angle);
  return Mat::Identity() * cosine + Outer(axis, axis) * (1 - cosine) +
         CrossMatrix(axis) * std::sin(angle);
}

Vec CalibRodrigues_MatrixToVector(const Mat& matrix, RodriguesJacobian* jacobian) {
  const Mat r = NearestRotation(matrix);
  const Vec skew = {r(2, 1) - r(1, 2), r(0, 2) - r(2, 0), r(1, 0) - r(0, 1)};
  const float sine = Length(skew) / 2;
  // The trace is 1 + 2 cos; rounding may carry the result past 1, where acos gives NaN.
  const float cosine = std::clamp((r(0, 0) + r(1, 1) + r(2, 2) - 1) / 2, -1.0f, 1.0f);
  const float angle = std::acos(cosine);

  if (sine < kNoSine) {
    // angle / (2 sine) tends to 0.5 as the angle goes to 0.
    if (jacobian) *jacobian = Generators(cosine > 0 ? 0.5f : 0);
    return cosine > 0 ? Vec{} : Scaled(HalfTurnAxis(r), angle);
  }
  // `skew` is the axis times 2 sine. A quarter turn about z has the skew (0, 0, 2) and the gain
  // 0.785, which gives (0, 0, 1.571).
  const float gain = angle / (2 * sine);
  if (jacobian) {
    // The gain depends on the matrix through its trace.
    const float gain_by_trace = (angle * cosine - sine) / (4 * sine * sine * sine);
    *jacobian = Generators(gain);
    for (int i = 0; i < 3; ++i) {
      (*jacobian)[i] = (*jacobian)[i] + Mat::Identity() * (skew[i] * gain_by_trace);
    }
  }
  return Scaled(skew, gain);
}

}  // namespace lumiset
