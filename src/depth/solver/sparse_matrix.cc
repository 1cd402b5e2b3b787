/*
 * Packs the rows of a sparse matrix into slices of eight lanes and multiplies them by a vector.
 * Building first sorts rows by length and reserves the steps on the calling thread, then fills the
 * slices in bands, each slice writing only its own steps. The product walks the same slices and
 * puts each lane's sum back at its row's original index.
 */
#include "depth/solver/sparse_matrix.h"

#include <array>
#include <numeric>

#include "base/saturate.h"
#include "base/simd.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kBands = 4;
constexpr int kLeastPooledEntries = 20000;

// Rows are sorted by length only within windows, so that a slice's reads stay close together.
constexpr int kWindowRows = 512;

}  // namespace

Status SparseMatrix::Build(ParallelEngine* pool, const SparsePattern& pattern,
                           const RowValues& values) {
  rows_ = pattern.Rows();
  entries_ = pattern.Entries();
  RETURN_IF_ERROR(AssignRowsToSlices(pattern));
  return ForEachBand(pool, kBands, static_cast<int>(slices_.size()), [&](RowRange slices) {
    for (int i : slices) FillSlice(slices_[i], pattern, values);
  });
}

// A counting sort within each window. Rows 0, 1, 2 of lengths 3, 2, 3 are counted as one of length
// 2 and two of length 3; the scan makes these the first places 0 and 1, and the rows land in the
// order 1, 0, 2. A row longer than kMaxRowLength would index past the counts.
Status SparseMatrix::AssignRowsToSlices(const SparsePattern& pattern) {
  RETURN_IF_ERROR(slices_.Allocate(kProcessHeap, CeilDiv(rows_, kSliceRows)));
  const auto length_of = [&](int row) { return static_cast<int>(pattern.Columns(row).size()); };
  const auto row_at = [&](int place) -> int32_t& {
    return slices_[place / kSliceRows].rows[place % kSliceRows];
  };
  for (int first = 0; first < rows_; first += kWindowRows) {
    const RowRange window = {first, std::min(first + kWindowRows, rows_)};
    std::array<int, kMaxRowLength + 1> places = {};
    for (int row : window) ++places[length_of(row)];
    std::exclusive_scan(places.begin(), places.end(), places.begin(), first);
    for (int row : window) row_at(places[length_of(row)]++) = row;
  }
  // Fills the last slice with copies of the last row: 10 rows need 2 slices, and places 10 to 15
  // repeat the row at place 9.
  for (int place = rows_; place % kSliceRows != 0; ++place) row_at(place) = row_at(place - 1);

  int steps = 0;
  for (Slice& slice : slices_) {
    slice.first_step = steps;
    // The last lane holds the longest row, because lengths ascend within a window and a window of
    // 512 rows is a whole number of slices.
    slice.length = length_of(slice.rows[kSliceRows - 1]);
    steps += slice.length;
  }
  return steps_.Allocate(kProcessHeap, steps);
}

void SparseMatrix::FillSlice(const Slice& slice, const SparsePattern& pattern,
                             const RowValues& values) {
  for (int lane = 0; lane < kSliceRows; ++lane) {
    const int row = slice.rows[lane];
    const std::span<const int32_t> columns = pattern.Columns(row);
    float row_values[kMaxRowLength] = {};
    values(row, row_values);
    for (int n = 0; n < slice.length; ++n) {
      Step& step = steps_[slice.first_step + n];
      // Padding points at the row's own index so that the product reads a valid element of x,
      // which the value 0 then cancels.
      step.columns[lane] = n < std::ssize(columns) ? columns[n] : row;
      step.values[lane] = row_values[n];
    }
  }
}

void SparseMatrix::SparseMatVec_Rows(const float* x, float* y, RowRange slices) const {
  // Single loads and stores beat the gather and scatter instructions, where there are any.
  const hn::CappedTag<float, kSliceRows> d;
  constexpr int kLanes = hn::MaxLanes(d);
  for (int i : slices) {
    const Slice& slice = slices_[i];
    hn::Vec<decltype(d)> sums[kSliceRows / kLanes];
    for (auto& sum : sums) sum = hn::Zero(d);
    float lanes[kSliceRows];
    const Step* step = steps_.data() + slice.first_step;
    for (const Step* end = step + slice.length; step != end; ++step) {
      for (int lane = 0; lane < kSliceRows; ++lane) lanes[lane] = x[step->columns[lane]];
      for (int lane = 0; lane < kSliceRows; lane += kLanes) {
        auto& sum = sums[lane / kLanes];
        sum = hn::Add(sum, hn::Mul(hn::LoadU(d, step->values + lane), hn::LoadU(d, lanes + lane)));
      }
    }
    for (int lane = 0; lane < kSliceRows; lane += kLanes) {
      hn::StoreU(sums[lane / kLanes], d, lanes + lane);
    }
    // A repeated row is stored more than once, with the same sum and by the same thread. The
    // vectors x and y must not overlap, as later slices still read x.
    for (int lane = 0; lane < kSliceRows; ++lane) y[slice.rows[lane]] = lanes[lane];
  }
}

Status SparseMatVec_Parallel(ParallelEngine* pool, const SparseMatrix& matrix, const float* x,
                             float* y) {
  return ForEachBand(matrix.entries_ >= kLeastPooledEntries ? pool : nullptr, kBands,
                     static_cast<int>(matrix.slices_.size()),
                     [&](RowRange slices) { matrix.SparseMatVec_Rows(x, y, slices); });
}

}  // namespace lumiset
