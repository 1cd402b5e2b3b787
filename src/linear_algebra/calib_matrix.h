// The single-precision matrix kit of the calibrated rectification: a matrix of any shape in memory
// of a context, and names for the 3 x 3 and 3-vector operations of matrix3.h and for the one SVD of
// svd.h, which these entries only hand on to. No operation checks the shapes of its operands.
#pragma once

#include <memory>

#include "linear_algebra/matrix3.h"
#include "yorvat/memory.h"

namespace lumiset {

// Row by row, with a pitch of `cols` values. The record and its values are two allocations from
// `context`, which also frees them.
struct CalibMat {
  MemContext context = nullptr;
  int rows = 0;
  int cols = 0;
  float* data = nullptr;

  float& operator()(int row, int col) const { return data[ptrdiff_t{row} * cols + col]; }
};

// All zeros; null when either allocation fails, and then nothing is left allocated.
CalibMat* CalibMat_Create(MemContext context, int rows, int cols);

// Frees a matrix of CalibMat_Create, if there is one, and sets the pointer to null.
void CalibMat_Release(CalibMat** matrix);

struct CalibMatDeleter {
  void operator()(CalibMat* matrix) const { CalibMat_Release(&matrix); }
};
using CalibMatOwner = std::unique_ptr<CalibMat, CalibMatDeleter>;

// Null is ignored.
void CalibMat_Zero(CalibMat* matrix);

// c = a b, where c has a's rows and b's columns and is neither of them.
void CalibMat_Mul(const CalibMat& a, const CalibMat& b, CalibMat& c);

// The determinant below which CalibMat3_Inverse gives up: double's epsilon, in single precision.
inline constexpr auto kCalibSingular = static_cast<float>(std::numeric_limits<double>::epsilon());

inline Vector3<float> CalibMat3_MulVector(const Matrix3<float>& m, const Vector3<float>& v) {
  return m * v;
}
inline Matrix3<float> CalibMat3_Zero() { return {}; }
inline Matrix3<float> CalibMat3_Identity() { return Matrix3<float>::Identity(); }
inline Matrix3<float> CalibMat3_Transpose(const Matrix3<float>& m) { return Transposed(m); }
inline Matrix3<float> CalibMat3_Mul(const Matrix3<float>& a, const Matrix3<float>& b) {
  return a * b;
}

// By cofactors; the identity, and no error, when the determinant is within kCalibSingular of 0.
inline Matrix3<float> CalibMat3_Inverse(const Matrix3<float>& m) {
  return Inverse(m, kCalibSingular).value_or(Matrix3<float>::Identity());
}

inline Vector3<float> CalibVec3_Cross(const Vector3<float>& a, const Vector3<float>& b) {
  return Cross(a, b);
}

// Not finite for the zero vector.
inline Vector3<float> CalibVec3_Normalize(const Vector3<float>& v) { return Normalized(v); }

// Each element times `scale`, plus `offset`.
inline Vector3<float> CalibVec3_ScaleAdd(const Vector3<float>& v, float scale, float offset) {
  return {v[0] * scale + offset, v[1] * scale + offset, v[2] * scale + offset};
}

// A = U diag(w) Vᵀ for an m x n matrix `a` with m >= n, which U replaces; `v` receives n x n values
// and `work` is scratch for n. The singular values are in decreasing order, with U's and V's
// columns to match. Returns 1, or 0 with a line on standard error and nothing written if m < n.
int CalibSvd_Decompose(float* a, int m, int n, float* w, float* v, float* work);

}  // namespace lumiset
