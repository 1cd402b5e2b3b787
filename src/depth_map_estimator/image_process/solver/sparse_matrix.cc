/*
 * Implements matrix-vector products and the sparse matrix algebra. Sums, differences, products,
 * blurs and matrices from entry lists all go through SumByRows, which takes each row as a stream
 * of terms and merges those of equal column. It asks for every row's terms twice, first to bound
 * the storage and then to add them up, so a term function must give the same terms each time.
 */
#include "depth_map_estimator/image_process/solver/sparse_matrix.h"

#include <cmath>

namespace lumiset {
namespace {

constexpr float kNegligible = 1e-7f;

// Calls `add(column, factor * value)` for the entries of a row, the diagonal one first.
template <typename Add>
void AddRow(const MsrMatrix& matrix, int row, float factor, const Add& add) {
  add(row, factor * matrix.values[row]);
  for (int at : matrix.PlacesOf(row)) add(matrix.index[at], factor * matrix.values[at]);
}

// Builds the matrix whose row is the sum of what `terms(row, add)` hands to `add(column, value)`.
template <typename Terms>
Status SumByRows(MemContext context, int size, MsrMatrix& out, const Terms& terms) {
  // An upper bound, since a column that occurs twice is counted twice. Places that merging frees
  // stay unused at the end.
  size_t term_count = 0;
  for (int row = 0; row < size; ++row) {
    terms(row, [&](int column, float) { term_count += column != row; });
  }
  RETURN_IF_ERROR(out.Allocate(context, size, term_count));
  // One running sum for each column. All are zero again after each row, because every sum is
  // exchanged for 0 as it is read; clearing the whole buffer per row would cost size squared.
  Buffer<float> sums;
  RETURN_IF_ERROR(sums.AllocateZeroed(context, size));
  for (int row = 0; row < size; ++row) {
    int listed = out.index[row];
    terms(row, [&](int column, float value) {
      sums[column] += value;
      if (column != row) out.index[listed++] = column;
    });
    // The diagonal has a fixed place, so it is stored even when it is zero or negligible.
    out.values[row] = std::exchange(sums[row], 0.0f);
    // A column that is listed again has been cleared by then, and so drops out.
    int kept = out.index[row];
    // Compacts the row in place: `kept` never passes `at`, so no column is overwritten before it
    // is read. Columns 2, 5, 2 with values 1.5, 2, 0.5 end as 2 and 5, each with the sum 2.
    for (int at = kept; at < listed; ++at) {
      const int column = out.index[at];
      const float sum = std::exchange(sums[column], 0.0f);
      if (std::abs(sum) <= kNegligible) continue;
      out.index[kept] = column;
      out.values[kept++] = sum;
    }
    out.index[row + 1] = kept;
  }
  return Status::kOk;
}

Status AddMultiple(MemContext context, const MsrMatrix& a, const MsrMatrix& b, float factor,
                   MsrMatrix& out) {
  return SumByRows(context, a.size, out, [&](int row, const auto& add) {
    AddRow(a, row, 1, add);
    AddRow(b, row, factor, add);
  });
}

}  // namespace

Status MsrMatrix::Allocate(MemContext context, int row_count, size_t off_diagonal_count) {
  // Stays 0 if an allocation fails, so that the matrix then has no rows to visit.
  size = 0;
  const size_t places = row_count + 1 + off_diagonal_count;
  // Places are themselves stored as 32-bit indices.
  if (places > INT32_MAX) return Status::kOutOfMemory;
  RETURN_IF_ERROR(values.Allocate(context, places));
  RETURN_IF_ERROR(index.Allocate(context, places));
  size = row_count;
  // Entries start after the row starts. The values share this numbering, so values[size] belongs
  // to no entry.
  index[0] = size + 1;
  return Status::kOk;
}

// `y` must not overlap `x`, which later rows still read.
void Msr_MulVec(float* y, const MsrMatrix& a, const float* x) {
  for (int row = 0; row < a.size; ++row) {
    float sum = a.values[row] * x[row];
    for (int at : a.PlacesOf(row)) sum += a.values[at] * x[a.index[at]];
    y[row] = sum;
  }
}

void Msr_MulVecTransposed(float* y, const MsrMatrix& a, const float* x) {
  // Every element needs its diagonal term before the second loop, which scatters additions over
  // all of y.
  for (int row = 0; row < a.size; ++row) y[row] = a.values[row] * x[row];
  for (int row = 0; row < a.size; ++row) {
    const float factor = x[row];
    for (int at : a.PlacesOf(row)) y[a.index[at]] += a.values[at] * factor;
  }
}

Status Msr_Diagonal(MemContext context, std::span<const float> diagonal, MsrMatrix& out) {
  RETURN_IF_ERROR(out.Allocate(context, static_cast<int>(diagonal.size()), 0));
  std::copy(diagonal.begin(), diagonal.end(), out.values.begin());
  // Equal starts make every row empty: for 3 rows all four indices are 4.
  std::fill(out.index.begin(), out.index.end(), out.size + 1);
  return Status::kOk;
}

void Msr_Scale(MsrMatrix& matrix, float factor) {
  for (int row = 0; row < matrix.size; ++row) {
    matrix.values[row] *= factor;
    for (int at : matrix.PlacesOf(row)) matrix.values[at] *= factor;
  }
}

Status Msr_Add(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out) {
  return AddMultiple(context, a, b, 1, out);
}

Status Msr_Subtract(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out) {
  return AddMultiple(context, a, b, -1, out);
}

Status Msr_Multiply(MemContext context, const MsrMatrix& a, const MsrMatrix& b, MsrMatrix& out) {
  return SumByRows(context, a.size, out, [&](int row, const auto& add) {
    // A row of the product is the sum of b's rows, each scaled by the entry of a's row that
    // selects it, the diagonal included.
    AddRow(a, row, 1, [&](int column, float value) { AddRow(b, column, value, add); });
  });
}

Status Msr_FromEntries(MemContext context, std::span<MsrEntry> entries, int size, MsrMatrix& out) {
  const auto by_row = [](const MsrEntry& a, const MsrEntry& b) { return a.row < b.row; };
  std::sort(entries.begin(), entries.end(), by_row);
  return SumByRows(context, size, out, [&](int row, const auto& add) {
    // The probe needs only its row, as by_row compares nothing else. A row without entries gets an
    // empty range and a zero diagonal.
    const auto range = std::equal_range(entries.begin(), entries.end(), MsrEntry{row}, by_row);
    std::for_each(range.first, range.second, [&](const MsrEntry& e) { add(e.column, e.value); });
  });
}

Status Msr_Blur(MemContext context, std::span<const MsrMatrix> neighbours, MsrMatrix& out) {
  return SumByRows(context, neighbours.front().size, out, [&](int row, const auto& add) {
    for (const MsrMatrix& dimension : neighbours) {
      // The centre weight of each dimension; five dimensions give 10 if their own diagonals are
      // zero.
      add(row, 2);
      AddRow(dimension, row, 1, add);
    }
  });
}

}  // namespace lumiset
