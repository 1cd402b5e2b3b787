// Samples stored cell by cell, so that a feature is computed for all of them in a few vector loops.
#pragma once

#include <span>
#include <vector>

#include "base/saturate.h"
#include "train_cascades/model.h"
#include "train_cascades/workers.h"

namespace lumiset::training {

// Rows are samples and columns are cells: `cells_` holds Family::kCells columns of size() entries,
// one after another. Faces fill the rows below `faces_`, and the boosting relies on that order.
template <typename Family>
class SampleTable {
 public:
  using Cell = typename Family::Cell;
  using Value = typename Family::Value;

  SampleTable() = default;

  // The faces come first.
  SampleTable(const std::vector<Sample<Family>>& faces, const std::vector<Sample<Family>>& others,
              Workers& workers) {
    Resize(faces.size(), faces.size() + others.size());
    workers.Run([&](int task, Random&) {
      for (int i : Workers::Share(size(), task)) {
        const Sample<Family>& sample = i < faces_ ? faces[i] : others[i - faces_];
        norms_[i] = sample.norm;
        for (int cell = 0; cell < Family::kCells; ++cell) Column(cell)[i] = sample.cells[cell];
      }
    });
  }

  // Becomes the `chosen` samples of another table, the first `faces` of which are faces.
  void Gather(const SampleTable& from, std::span<const int> chosen, int faces, Workers& workers) {
    Resize(faces, chosen.size());
    // `chosen` may name a row more than once, as a draw by weight does; each mention becomes a row
    // of its own.
    for (size_t i = 0; i < chosen.size(); ++i) norms_[i] = from.norms_[chosen[i]];
    // Shared out by cell, not by row as in the constructor: a task then walks one source column
    // and fills one whole destination column at a time.
    workers.Run([&](int task, Random&) {
      for (int cell : Workers::Share(Family::kCells, task)) {
        const Cell* in = from.Column(cell);
        Cell* out = Column(cell);
        for (int i : chosen) *out++ = in[i];
      }
    });
  }

  int size() const { return int(norms_.size()); }
  RowRange Faces() const { return {0, faces_}; }
  RowRange Others() const { return {faces_, size()}; }
  const int32_t* norms() const { return norms_.data(); }

  // Leaves raw weighted sums in `values`; the norms are applied only when binning.
  void Compute(const typename Family::Shape& shape, std::vector<Value>& values) const {
    const int count = size();
    values.assign(count, 0);
    for (const Term& term : Family::Terms(shape)) {
      const Cell* __restrict cells = Column(term.cell);
      Value* __restrict out = values.data();
      const auto weight = static_cast<Value>(term.weight);
      for (int i = 0; i < count; ++i) out[i] = static_cast<Value>(out[i] + weight * cells[i]);
    }
  }

 private:
  // Also sets the stride, since Column() multiplies by the length of `norms_`. Old cells no longer
  // line up once the count changes, so callers refill every row.
  void Resize(size_t faces, size_t count) {
    faces_ = int(faces);
    norms_.resize(count);
    cells_.resize(count * Family::kCells);
  }
  const Cell* Column(int cell) const { return &cells_[cell * norms_.size()]; }
  Cell* Column(int cell) { return &cells_[cell * norms_.size()]; }

  int faces_ = 0;
  std::vector<int32_t> norms_;
  std::vector<Cell> cells_;
};

// Sorts the samples of a table into a feature's bins, with the library's arithmetic.
template <typename Family>
class Binner {
 public:
  // Spreads the bins over the values that the feature takes in the table.
  Binning Fit(const SampleTable<Family>& table, const typename Family::Shape& shape) {
    table.Compute(shape, values_);
    const Binning binning = Spread(table);
    Sort(table, binning);
    return binning;
  }

  void Apply(const SampleTable<Family>& table, const typename Family::Shape& shape,
             Binning binning) {
    table.Compute(shape, values_);
    Sort(table, binning);
  }

  // Holds the result of the latest Fit() or Apply(); the next call overwrites it, so copy what
  // must be kept.
  const std::vector<uint8_t>& bins() const { return bins_; }

 private:
  static constexpr int kProbes = 128;
  static constexpr double kDeviationsCovered = 2.8;  // to either side

  // Estimates the mean and deviation from kProbes rows instead of all. The table must not be
  // empty; a smaller one has rows probed repeatedly.
  Binning Spread(const SampleTable<Family>& table) const {
    double sum = 0, squares = 0;
    for (int probe = 0; probe < kProbes; ++probe) {
      // Of 6000 rows this takes 0, 46, 93 and so on up to 5953, which samples faces and others in
      // proportion.
      const int i = probe * table.size() / kProbes;
      const double value = double(values_[i]) * table.norms()[i];
      sum += value;
      squares += value * value;
    }
    const double mean = sum / kProbes;
    // Rounding can push the variance of nearly constant values just below zero, and its root would
    // be NaN.
    const double deviation = std::sqrt(std::max(squares / kProbes - mean * mean, 0.0));
    // The floor keeps 1 / bin_width finite when all probes agree, and limits the scale to 1 <<
    // kScaleShift.
    const double bin_width = std::max(2 * kDeviationsCovered * deviation / (kScoreBins - 1),
                                      double{1 << Binning::kValueShift});
    const double first_bin = mean - bin_width * (kScoreBins - 1) / 2;
    return {Saturate<int32_t>(Binning::kValueRounding - first_bin),
            int32_t(std::ldexp(1 / bin_width, Binning::kValueShift + Binning::kScaleShift))};
  }

  void Sort(const SampleTable<Family>& table, Binning binning) {
    const int count = table.size();
    bins_.resize(count);
    const auto* __restrict values = values_.data();
    const int32_t* __restrict norms = table.norms();
    uint8_t* __restrict bins = bins_.data();
    for (int i = 0; i < count; ++i) bins[i] = uint8_t(binning.Bin(values[i], norms[i]));
  }

  std::vector<typename Family::Value> values_;
  std::vector<uint8_t> bins_;
};

}  // namespace lumiset::training
