/*
 * Manages matrices in context memory, multiplies them, and runs the SVD in place on the caller's
 * buffers.
 */
#include "linear_algebra/calib_matrix.h"

#include <cstdio>

#include "linear_algebra/svd.h"

namespace lumiset {

CalibMat* CalibMat_Create(MemContext context, int rows, int cols) {
  // A negative side has to be refused here, as it would turn into a huge size_t below.
  if (rows < 0 || cols < 0) return nullptr;
  auto* matrix = static_cast<CalibMat*>(MMemAlloc(context, sizeof(CalibMat)));
  if (!matrix) return nullptr;
  const size_t bytes = size_t(rows) * size_t(cols) * sizeof(float);
  auto* data = static_cast<float*>(MMemAlloc(context, bytes));
  if (!data) {
    MMemFree(context, matrix);
    return nullptr;
  }
  MMemSet(data, 0, bytes);
  *matrix = {context, rows, cols, data};
  return matrix;
}

void CalibMat_Release(CalibMat** matrix) {
  if (!matrix) return;
  if (CalibMat* m = *matrix) {
    // The values go first, because both calls read the context from the record. The caller's
    // pointer is then cleared, which makes a second release do nothing.
    MMemFree(m->context, m->data);
    MMemFree(m->context, m);
  }
  *matrix = nullptr;
}

void CalibMat_Zero(CalibMat* matrix) {
  if (matrix) MMemSet(matrix->data, 0, size_t(matrix->rows) * size_t(matrix->cols) * sizeof(float));
}

void CalibMat_Mul(const CalibMat& a, const CalibMat& b, CalibMat& c) {
  for (int i = 0; i < a.rows; ++i) {
    for (int j = 0; j < b.cols; ++j) {
      float sum = 0;
      for (int t = 0; t < a.cols; ++t) sum += a(i, t) * b(t, j);
      // Written while later sums still read `a` and `b`, so `c` must share no memory with them.
      c(i, j) = sum;
    }
  }
}

int CalibSvd_Decompose(float* a, int m, int n, float* w, float* v, float* work) {
  // A square matrix is accepted.
  if (m < n) {
    std::fputs("#rows must be > #cols \n", stderr);
    return 0;
  }
  if (n < 1) return 1;
  const SvdView<float> svd = {m, n, a, w, v};
  Svd_Decompose(svd, work);
  // Must follow the decomposition, since it reorders the results found there.
  Svd_SortDescending(svd);
  return 1;
}

}  // namespace lumiset
