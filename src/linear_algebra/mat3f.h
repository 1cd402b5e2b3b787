// Single-precision 3 x 3 operations with fused multiply-adds. They round less often than those of
// matrix3.h, which matters for normal equations, whose determinants are small differences.
#pragma once

#include "linear_algebra/matrix3.h"

namespace lumiset {

inline float Mat3f_Det(const Matrix3<float>& matrix) {
  const auto& m = matrix.elements;
  float sum = m[1] * m[5] * m[6];
  sum = std::fma(m[0] * m[4], m[8], sum);
  sum = std::fma(m[2] * m[3], m[7], sum);
  sum = std::fma(-m[7], m[0] * m[5], sum);
  sum = std::fma(-m[8], m[1] * m[3], sum);
  return std::fma(-m[6], m[4] * m[2], sum);
}

inline Vector3<float> Mat3f_MulVector(const Matrix3<float>& m, const Vector3<float>& v) {
  const auto row = [&](int r) {
    return std::fma(m(r, 2), v[2], std::fma(m(r, 0), v[0], m(r, 1) * v[1]));
  };
  return {row(0), row(1), row(2)};
}

// The identity for a singular matrix.
inline Matrix3<float> Mat3f_Inverse(const Matrix3<float>& matrix) {
  const float determinant = Mat3f_Det(matrix);
  if (!(std::abs(determinant) > 0x1p-52f)) return Matrix3<float>::Identity();
  const auto minor = [&m = matrix.elements](int a, int b, int c, int d) {
    return std::fma(m[a], m[b], -(m[c] * m[d]));
  };
  const Matrix3<float> adjugate = {minor(4, 8, 5, 7),  -minor(1, 8, 2, 7), minor(1, 5, 2, 4),
                                   -minor(3, 8, 5, 6), minor(0, 8, 2, 6),  -minor(0, 5, 2, 3),
                                   minor(3, 7, 4, 6),  -minor(0, 7, 1, 6), minor(0, 4, 1, 3)};
  return adjugate * (1 / determinant);
}

}  // namespace lumiset
