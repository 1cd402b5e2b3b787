// Square sparse matrices with a few entries a row, laid out for a fast product.
#pragma once

#include <functional>
#include <span>

#include "base/buffer.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Where the entries of a matrix are, in compressed rows.
struct SparsePattern {
  int Rows() const { return static_cast<int>(row_starts.size()) - 1; }
  int Entries() const { return row_starts[Rows()]; }
  std::span<const int32_t> Columns(int row) const {
    return {columns.data() + row_starts[row], columns.data() + row_starts[row + 1]};
  }

  Buffer<int32_t> row_starts;  // one more than there are rows
  Buffer<int32_t> columns;     // ascending within a row
};

// Rows of like length are bundled into slices, each row in a lane of its own. The product then has
// no branch that depends on a row's length, yet sums each row in its own order.
class SparseMatrix {
 public:
  // Writes the values of a row, in the order of its columns.
  using RowValues = std::function<void(int row, float* values)>;

  static constexpr int kMaxRowLength = 15;

  // Replaces the matrix by one on the process heap. `values` is called from the pool's threads.
  Status Build(ParallelEngine* pool, const SparsePattern& pattern, const RowValues& values);

  int rows() const { return rows_; }

 private:
  friend Status SparseMatVec_Parallel(ParallelEngine* pool, const SparseMatrix& matrix,
                                      const float* x, float* y);

  static constexpr int kSliceRows = 8;

  // The n-th entry of each row of a slice; a shorter row has a 0 there.
  struct Step {
    int32_t columns[kSliceRows];
    float values[kSliceRows];
  };

  struct Slice {
    int32_t rows[kSliceRows];  // the last slice may repeat one
    int32_t first_step;
    int32_t length;
  };

  Status AssignRowsToSlices(const SparsePattern& pattern);
  void FillSlice(const Slice& slice, const SparsePattern& pattern, const RowValues& values);
  void SparseMatVec_Rows(const float* x, float* y, RowRange slices) const;

  int rows_ = 0;
  int entries_ = 0;
  Buffer<Slice> slices_;
  Buffer<Step> steps_;
};

// y = matrix * x. A small matrix is not worth the pool and runs on this thread.
Status SparseMatVec_Parallel(ParallelEngine* pool, const SparseMatrix& matrix, const float* x,
                             float* y);

}  // namespace lumiset
