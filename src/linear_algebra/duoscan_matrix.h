// What the video path's stereo library adds to the matrices of this folder: whole-matrix operations
// for any element type, and inverses that always give a result.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>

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

// c = a b, where `c` is neither operand.
bool DUOSCAN_qnrMatMul(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c);
bool DUOSCAN_qnrMatMulVector(const DenseMatrix& a, const DenseVector& b, DenseVector& c);

// The sum of the squares.
double DUOSCAN_qnrVectorNorm2(const DenseVector& vector);

// Decomposed and sorted, with `work` as for Svd_Decompose. A wide matrix is refused.
bool DUOSCAN_qnrSVD(const SvdView<double>& svd, double* work);

// The identity for a singular matrix.
template <typename T>
Matrix3<T> DUOSCAN_Matrix3Inverse(const Matrix3<T>& m) {
  return Inverse(m).value_or(Matrix3<T>::Identity());
}

// Singular values below 1e-5 of the largest count as 0.
Matrix3<double> DUOSCAN_Matrix3PseudoInverse(const Matrix3<double>& m);

}  // namespace lumiset
