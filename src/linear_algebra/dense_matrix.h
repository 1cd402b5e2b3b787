// Small matrices of any shape on the runtime's heap, which throws when it runs out. Operands must
// have matching shapes, and every sum is taken from left to right.
#pragma once

#include <cstddef>
#include <vector>

namespace lumiset {

// Row by row, and all zeros at first.
template <typename T>
class Matrix {
 public:
  Matrix() = default;
  Matrix(int rows, int cols) : rows_(rows), cols_(cols), elements_(size_t(rows) * size_t(cols)) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  size_t size() const { return elements_.size(); }
  T* data() { return elements_.data(); }
  const T* data() const { return elements_.data(); }
  T& operator()(int row, int col) { return elements_[size_t(row) * cols_ + col]; }
  T operator()(int row, int col) const { return elements_[size_t(row) * cols_ + col]; }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<T> elements_;
};

using DenseMatrix = Matrix<double>;
using DenseVector = std::vector<double>;

DenseMatrix DenseMatrix_Identity3();

// The two sides of the normal equations: AᵀA, and Aᵀb.
DenseMatrix DenseMatrix_Gram(const DenseMatrix& a);
DenseVector DenseMatrix_TransposedTimes(const DenseMatrix& a, const DenseVector& b);

// Replaces `b` by the solution of a x = b, by LU elimination with scaled partial pivoting, which
// destroys the square matrix `a`. If it is singular the result is false and `b` is unchanged.
bool DenseMatrix_LuSolveInPlace(DenseMatrix& a, DenseVector& b);

// The same without touching `a` and `b`. For a singular matrix `x` becomes a copy of `b`.
bool DenseMatrix_Solve(DenseMatrix a, const DenseVector& b, DenseVector& x);

}  // namespace lumiset
