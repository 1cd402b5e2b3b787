/*
 * Solves small square systems and builds the two sides of the normal equations. Both solvers
 * factor the matrix into L and U within its own storage, then run forward and back substitution
 * over the right-hand side, guided by the recorded row exchanges. DenseMatrix_Solve does this on
 * copies, DenseMatrix_LuSolveInPlace on the caller's operands. The right-hand side is not touched
 * until factoring has succeeded.
 */
#include "linear_algebra/dense_matrix.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumiset {
namespace {

// Leaves L below the diagonal and U on and above it; step k exchanged rows k and pivots[k].
bool FactorLu(DenseMatrix& a, std::vector<int>& pivots) {
  const int n = a.rows();
  DenseVector row_scales(n);
  for (int i = 0; i < n; ++i) {
    double largest = 0;
    for (int j = 0; j < n; ++j) largest = std::max(largest, std::abs(a(i, j)));
    if (largest == 0) return false;
    row_scales[i] = 1 / largest;
  }

  for (int k = 0; k < n; ++k) {
    // Weighs a candidate against the largest element its row had at the start: of the rows (2,
    // 1000) and (1, 1) the second wins, by 1 to 0.002.
    const auto merit = [&](int i) { return row_scales[i] * std::abs(a(i, k)); };
    int pivot = k;
    for (int i = k + 1; i < n; ++i) {
      if (merit(i) > merit(pivot)) pivot = i;
    }
    if (merit(pivot) == 0) return false;
    // Whole rows move, so the multipliers already stored left of column k stay with their rows.
    for (int j = 0; j < n; ++j) std::swap(a(k, j), a(pivot, j));
    row_scales[pivot] = row_scales[k];
    pivots[k] = pivot;

    const double reciprocal = 1 / a(k, k);
    for (int i = k + 1; i < n; ++i) {
      a(i, k) *= reciprocal;
      for (int j = k + 1; j < n; ++j) a(i, j) -= a(i, k) * a(k, j);
    }
  }
  return true;
}

}  // namespace

DenseMatrix DenseMatrix_Identity3() {
  DenseMatrix identity(3, 3);
  for (int i = 0; i < 3; ++i) identity(i, i) = 1;
  return identity;
}

DenseMatrix DenseMatrix_Gram(const DenseMatrix& a) {
  DenseMatrix gram(a.cols(), a.cols());
  for (int k = 0; k < a.rows(); ++k) {
    for (int i = 0; i < a.cols(); ++i) {
      for (int j = 0; j < a.cols(); ++j) gram(i, j) += a(k, i) * a(k, j);
    }
  }
  return gram;
}

DenseVector DenseMatrix_TransposedTimes(const DenseMatrix& a, const DenseVector& b) {
  DenseVector product(a.cols());
  for (int k = 0; k < a.rows(); ++k) {
    for (int i = 0; i < a.cols(); ++i) product[i] += a(k, i) * b[k];
  }
  return product;
}

bool DenseMatrix_LuSolveInPlace(DenseMatrix& a, DenseVector& b) {
  const int n = a.rows();
  std::vector<int> pivots(n);
  if (!FactorLu(a, pivots)) return false;

  for (int i = 0; i < n; ++i) {
    // pivots[i] is at least i, so the exchange leaves the entries already solved alone.
    std::swap(b[i], b[pivots[i]]);
    for (int j = 0; j < i; ++j) b[i] -= a(i, j) * b[j];
  }
  for (int i = n - 1; i >= 0; --i) {
    for (int j = i + 1; j < n; ++j) b[i] -= a(i, j) * b[j];
    b[i] /= a(i, i);
  }
  return true;
}

bool DenseMatrix_Solve(DenseMatrix a, const DenseVector& b, DenseVector& x) {
  x = b;
  return DenseMatrix_LuSolveInPlace(a, x);
}

}  // namespace lumiset
