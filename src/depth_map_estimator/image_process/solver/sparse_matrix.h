// Square sparse matrices in modified sparse row form, and their algebra.
#pragma once

#include <span>

#include "base/buffer.h"

namespace lumiset {

// The first `size` values are the diagonal. The first `size` + 1 indices are the places where each
// row's other entries begin; at those places lie the entries' columns and values.
struct MsrMatrix {
  // Leaves the diagonal, the entries and all row starts but the first to the caller.
  Status Allocate(MemContext context, int row_count, size_t off_diagonal_count);

  RowRange PlacesOf(int row) const { return {index[row], index[row + 1]}; }

  int size = 0;
  Buffer<float> values;
  Buffer<int32_t> index;
};

// y = A x, and y = transposed A times x.
void Msr_MulVec(float* y, const MsrMatrix& a, const float* x);
void Msr_MulVecTransposed(float* y, const MsrMatrix& a, const float* x);

Status Msr_Diagonal(MemContext context, std::span<const float> diagonal, MsrMatrix& out);
void Msr_Scale(MsrMatrix& matrix, float factor);

// In the results below a row lists its columns in the order in which they first occur, and leaves
// out those whose value is at most 1e-7 in magnitude. The operands have one size, and are not
// `out`.
Status Msr_Add(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out);
Status Msr_Subtract(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out);
Status Msr_Multiply(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out);

struct MsrEntry {
  int row;
  int column;
  float value;
};

// Sorts the entries by row first. Those at one place add up.
Status Msr_FromEntries(MemContext context, std::span<MsrEntry> entries, int size, MsrMatrix& out);

// The [1 2 1] blur along each of at least one dimension, summed, from the matrices that hold 1 for
// the neighbours along it.
Status Msr_Blur(MemContext context, std::span<const MsrMatrix> neighbours, MsrMatrix& out);

}  // namespace lumiset
