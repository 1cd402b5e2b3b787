// The singular value decomposition A = U diag(S) Vᵀ, by the method of Golub and Reinsch. It is
// offered for float and double, and for any shape, wide matrices included.
#pragma once

#include <array>

namespace lumiset {

// What to do about a singular value that does not converge, as with input that is not finite.
struct SvdPatience {
  int max_sweeps = 30;   // for each value
  bool abandon = false;  // then leave the remaining values too, instead of going on with them
};

// A decomposition in the caller's memory; the matrices are stored row by row.
template <typename T>
struct SvdView {
  int rows = 0;
  int cols = 0;
  T* u = nullptr;  // rows x cols
  T* s = nullptr;  // cols
  T* v = nullptr;  // cols x cols
};

// Decomposes the matrix that `svd.u` holds on entry, with `work` as scratch for `cols` values. The
// singular values are not negative, and in no particular order.
template <typename T>
void Svd_Decompose(const SvdView<T>& svd, T* work, SvdPatience patience = {});

// Puts the largest singular value first, and the columns of U and V in the same order.
template <typename T>
void Svd_SortDescending(const SvdView<T>& svd);

// A decomposition of a shape that is known at compile time.
template <typename T, int kRows, int kCols>
struct SvdResult {
  std::array<T, kRows * kCols> u;
  std::array<T, kCols> s;
  std::array<T, kCols * kCols> v;
};

// Decomposed and sorted: Svd_Compute<3, 3>(matrix.elements).
template <int kRows, int kCols, typename T>
SvdResult<T, kRows, kCols> Svd_Compute(const std::array<T, kRows * kCols>& matrix,
                                       SvdPatience patience = {}) {
  SvdResult<T, kRows, kCols> result = {matrix, {}, {}};
  const SvdView<T> view = {kRows, kCols, result.u.data(), result.s.data(), result.v.data()};
  std::array<T, kCols> work;
  Svd_Decompose(view, work.data(), patience);
  Svd_SortDescending(view);
  return result;
}

// U diag(S) Vᵀ, usually after a change to S.
template <typename T, int kRows, int kCols>
std::array<T, kRows * kCols> Svd_Recompose(const SvdResult<T, kRows, kCols>& svd) {
  decltype(svd.u) matrix = {};
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      for (int k = 0; k < kCols; ++k) {
        matrix[r * kCols + c] += svd.u[r * kCols + k] * svd.s[k] * svd.v[c * kCols + k];
      }
    }
  }
  return matrix;
}

}  // namespace lumiset
