// Between a rotation matrix and a rotation vector: its axis times its angle in radians.
#pragma once

#include <array>

#include "linear_algebra/matrix3.h"

namespace lumiset {

// One matrix for each component of the vector: the derivatives of the rotation matrix by that
// component, or those of that component by each element of the rotation matrix.
using RodriguesJacobian = std::array<Matrix3<float>, 3>;

Matrix3<float> CalibRodrigues_VectorToMatrix(const Vector3<float>& vector,
                                             RodriguesJacobian* jacobian = nullptr);

// Of the rotation that is nearest to `matrix`. At a half turn the derivatives are given as zero.
Vector3<float> CalibRodrigues_MatrixToVector(const Matrix3<float>& matrix,
                                             RodriguesJacobian* jacobian = nullptr);

// The rotation of the opposite vector, which undoes that of `vector`, in double precision.
inline Matrix3<double> RotationVector_ToMatrix(const Vector3<float>& vector) {
  const Matrix3<float> m = CalibRodrigues_VectorToMatrix(Scaled(vector, -1));
  Matrix3<double> out;
  for (int i = 0; i < 9; ++i) out.elements[i] = m.elements[i];
  return out;
}

}  // namespace lumiset
