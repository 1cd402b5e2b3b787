/*
 * Multiplies matrices and vectors through one strided inner product, and applies the SVD to
 * matrices of variable shape and to 3 x 3 pseudo-inverses. The functions with a bool result check
 * the shapes before they write, and both users of the SVD share one sweep limit.
 */
#include "linear_algebra/duoscan_matrix.h"

namespace lumiset {
namespace {

constexpr SvdPatience kPatience = {.max_sweeps = 31};
constexpr double kLeastSingularRatio = 1e-5;

// Of `count` values in a row with as many that lie `b_step` apart.
double InnerProduct(const double* a, const double* b, int b_step, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum = std::fma(a[i], b[i * b_step], sum);
  return sum;
}

}  // namespace

bool DUOSCAN_qnrMatMul(const DenseMatrix& a, const DenseMatrix& b, DenseMatrix& c) {
  if (a.cols() != b.rows() || a.rows() != c.rows() || b.cols() != c.cols()) return false;
  for (int row = 0; row < c.rows(); ++row) {
    for (int col = 0; col < c.cols(); ++col) {
      // A row of `a` lies in one piece, while a column of `b` starts at `col` and advances by a
      // whole row.
      c(row, col) = InnerProduct(a.data() + row * a.cols(), b.data() + col, b.cols(), a.cols());
    }
  }
  return true;
}

bool DUOSCAN_qnrMatMulVector(const DenseMatrix& a, const DenseVector& b, DenseVector& c) {
  if (a.cols() != std::ssize(b) || a.rows() != std::ssize(c)) return false;
  for (int row = 0; row < a.rows(); ++row) {
    c[row] = InnerProduct(a.data() + row * a.cols(), b.data(), 1, b.size());
  }
  return true;
}

double DUOSCAN_qnrVectorNorm2(const DenseVector& vector) {
  return InnerProduct(vector.data(), vector.data(), 1, vector.size());
}

bool DUOSCAN_qnrSVD(const SvdView<double>& svd, double* work) {
  if (svd.rows < svd.cols) return false;
  if (svd.cols < 1) return true;
  Svd_Decompose(svd, work, kPatience);
  Svd_SortDescending(svd);
  return true;
}

Matrix3<double> DUOSCAN_Matrix3PseudoInverse(const Matrix3<double>& m) {
  auto svd = Svd_Compute<3, 3>(m.elements, kPatience);
  const double largest = svd.s[0];
  if (largest <= std::numeric_limits<double>::epsilon()) return {};
  // `largest` is a copy because the loop overwrites svd.s[0] first. Values of 4, 2 and 0.00002
  // become 0.25, 0.5 and 0, as the bound is 0.00004.
  for (double& value : svd.s) value = value < kLeastSingularRatio * largest ? 0 : 1 / value;
  // With the values inverted, U S Vᵀ is the transpose of the pseudo-inverse V S Uᵀ.
  return Transposed(Matrix3<double>{Svd_Recompose(svd)});
}

}  // namespace lumiset
