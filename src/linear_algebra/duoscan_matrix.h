// What the video path's stereo library adds to the matrices of this folder: whole-matrix operations
// for any element type, and inverses that always give a result.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>

#include "linear_algebra/dense_matrix.h"
#include "linear_algebra/matrix3.h"
#include "linear_algebra/svd.h"

namespace lumiset {

// The operations with a bool result write into a matrix of the caller's. If the shapes or the
// indices do not fit they write nothing and give false.

namespace internal {

template <typename T>
bool SameShape(const Matrix<T>& a, const Matrix<T>& b) {
  return a.rows() == b.rows() && a.cols() == b.cols();
}

template <typename T, typename Operation>
bool CombineElements(const Matrix<T>& a, const Matrix<T>& b, Matrix<T>& c, Operation operation) {
  if (!SameShape(a, b) || !SameShape(a, c)) return false;
  std::transform(a.data(), a.data() + a.size(), b.data(), c.data(), operation);
  return true;
}

}  // namespace internal

// Element by element; `c` may be one of the operands.
template <typename T>
bool DUOSCAN_qnrMatAdd(const Matrix<T>& a, const Matrix<T>& b, Matrix<T>& c) {
  return internal::CombineElements(a, b, c, std::plus<T>());
}

template <typename T>
bool DUOSCAN_qnrMatSub(const Matrix<T>& a, const Matrix<T>& b, Matrix<T>& c) {
  return internal::CombineElements(a, b, c, std::minus<T>());
}

template <typename T>
bool DUOSCAN_qnrMatDotMul(const Matrix<T>& a, const Matrix<T>& b, Matrix<T>& c) {
  return internal::CombineElements(a, b, c, std::multiplies<T>());
}

// `dst` is not `src`.
template <typename T>
bool DUOSCAN_qnrGetTranspose(const Matrix<T>& src, Matrix<T>& dst) {
  if (src.rows() != dst.cols() || src.cols() != dst.rows()) return false;
  for (int row = 0; row < src.rows(); ++row) {
    for (int col = 0; col < src.cols(); ++col) dst(col, row) = src(row, col);
  }
  return true;
}

template <typename T>
bool DUOSCAN_qnrSwapRows(Matrix<T>& m, int a, int b) {
  if (std::min(a, b) < 0 || std::max(a, b) >= m.rows()) return false;
  for (int col = 0; col < m.cols(); ++col) std::swap(m(a, col), m(b, col));
  return true;
}

template <typename T>
bool DUOSCAN_qnrSwapCols(Matrix<T>& m, int a, int b) {
  if (std::min(a, b) < 0 || std::max(a, b) >= m.cols()) return false;
  for (int row = 0; row < m.rows(); ++row) std::swap(m(row, a), m(row, b));
  return true;
}

inline void DUOSCAN_qnrZeroMatf(Matrix<float>& m) { std::fill_n(m.data(), m.size(), 0.0f); }

inline bool DUOSCAN_qnrCopyMatf(const Matrix<float>& src, Matrix<float>& dst) {
  if (!internal::SameShape(src, dst)) return false;
  dst = src;
  return true;
}

// c = a b, where `c` is neither operand. Each sum is of fused multiply-adds, so these round less
// often than CalibMat_Mul, which stays apart for that.
bool DUOSCAN_qnrMatMul(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c);
bool DUOSCAN_qnrMatMulVector(const DenseMatrix& a, const DenseVector& b, DenseVector& c);

// The sum of the squares.
double DUOSCAN_qnrVectorNorm2(const DenseVector& vector);

// Decomposed and sorted, with `work` as for Svd_Decompose. A wide matrix is refused.
bool DUOSCAN_qnrSVD(const SvdView<double>& svd, double* work);

// The 3 x 3 values of the stereo library, as thin entries of matrix3.h for both precisions. An
// index outside 0..2 reads nothing and writes nothing.

template <typename T>
std::optional<T> DUOSCAN_Vector3GetVal(const Vector3<T>& v, int row) {
  if (row < 0 || row >= 3) return std::nullopt;
  return v[row];
}

template <typename T>
bool DUOSCAN_Vector3SetVal(Vector3<T>& v, int row, std::type_identity_t<T> value) {
  if (row < 0 || row >= 3) return false;
  v[row] = value;
  return true;
}

template <typename T>
std::optional<T> DUOSCAN_Matrix3GetVal(const Matrix3<T>& m, int row, int col) {
  if (row < 0 || row >= 3 || col < 0 || col >= 3) return std::nullopt;
  return m(row, col);
}

template <typename T>
bool DUOSCAN_Matrix3SetVal(Matrix3<T>& m, int row, int col, std::type_identity_t<T> value) {
  if (row < 0 || row >= 3 || col < 0 || col >= 3) return false;
  m(row, col) = value;
  return true;
}

template <typename T = double>
constexpr Matrix3<T> DUOSCAN_Matrix3Zero() {
  return {};
}

template <typename T = double>
constexpr Matrix3<T> DUOSCAN_Matrix3Identity() {
  return Matrix3<T>::Identity();
}

template <typename T>
constexpr Matrix3<T> DUOSCAN_Matrix3Transpose(const Matrix3<T>& m) {
  return Transposed(m);
}

template <typename T>
constexpr Matrix3<T> DUOSCAN_Matrix3Add(const Matrix3<T>& a, const Matrix3<T>& b) {
  return a + b;
}

template <typename T>
constexpr Matrix3<T> DUOSCAN_Matrix3Mul(const Matrix3<T>& a, const Matrix3<T>& b) {
  return a * b;
}

template <typename T>
constexpr Vector3<T> DUOSCAN_Matrix3MulVector(const Matrix3<T>& m, const Vector3<T>& v) {
  return m * v;
}

template <typename T>
constexpr T DUOSCAN_Matrix3Det(const Matrix3<T>& m) {
  return Determinant(m);
}

// The identity for a singular matrix.
template <typename T>
Matrix3<T> DUOSCAN_Matrix3Inverse(const Matrix3<T>& m) {
  return Inverse(m).value_or(Matrix3<T>::Identity());
}

// The single-precision names of the same operations.
inline std::optional<float> DUOSCAN_Vector3GetValf(const Vector3<float>& v, int row) {
  return DUOSCAN_Vector3GetVal(v, row);
}
inline bool DUOSCAN_Vector3SetValf(Vector3<float>& v, int row, float value) {
  return DUOSCAN_Vector3SetVal(v, row, value);
}
inline std::optional<float> DUOSCAN_Matrix3GetValf(const Matrix3<float>& m, int row, int col) {
  return DUOSCAN_Matrix3GetVal(m, row, col);
}
inline bool DUOSCAN_Matrix3SetValf(Matrix3<float>& m, int row, int col, float value) {
  return DUOSCAN_Matrix3SetVal(m, row, col, value);
}
inline float DUOSCAN_Vector3Dotf(const Vector3<float>& a, const Vector3<float>& b) {
  return Dot(a, b);
}
inline float DUOSCAN_Matrix3Detf(const Matrix3<float>& m) { return DUOSCAN_Matrix3Det(m); }
inline Vector3<float> DUOSCAN_Matrix3MulVectorf(const Matrix3<float>& m, const Vector3<float>& v) {
  return DUOSCAN_Matrix3MulVector(m, v);
}
inline Matrix3<float> DUOSCAN_Matrix3Inversef(const Matrix3<float>& m) {
  return DUOSCAN_Matrix3Inverse(m);
}

// Singular values below 1e-5 of the largest count as 0.
Matrix3<double> DUOSCAN_Matrix3PseudoInverse(const Matrix3<double>& m);

}  // namespace lumiset
