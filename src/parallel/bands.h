// Splitting rows into bands, and running them on a pool.
#pragma once

#include <algorithm>
#include <array>
#include <type_traits>

#include "base/geometry.h"
#include "base/status.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// A split of the rows [0, rows) into at most kMaxBands consecutive bands, some perhaps empty. It is
// a value of its own because the result of a stage can depend on where its bands meet.
class Bands {
 public:
  static constexpr int kMaxBands = kMaxOutstandingTasks;

  // Bands of rows / count rows, rounded down to a `multiple`; the last takes the rest.
  static Bands Equal(int count, int rows, int multiple = 1);

  // Bands of `step` rows as far as the rows go; the last takes the rest.
  static Bands OfHeight(int count, int rows, int step);

  // Band k begins at row first_row(k) and ends where the next begins, the last at `rows`.
  template <typename FirstRow>
  static Bands StartingAt(int count, int rows, const FirstRow& first_row) {
    Bands bands;
    bands.count_ = std::clamp(count, 0, kMaxBands);
    for (int k = 0; k < bands.count_; ++k) bands.edges_[k] = std::min<int>(first_row(k), rows);
    bands.edges_[bands.count_] = rows;
    return bands;
  }

  int count() const { return count_; }
  RowRange operator[](int band) const { return {edges_[band], edges_[band + 1]}; }

  // The height of the highest band, for sizing scratch memory.
  int MaxHeight() const;

 private:
  std::array<int, kMaxBands + 1> edges_ = {};
  int count_ = 0;
};

namespace internal {

using BandFunction = Status (*)(const void* work, RowRange rows, int band);

Status RunBands(ParallelEngine* pool, const Bands& bands, BandFunction function, const void* work);

}  // namespace internal

// Calls `work(rows)` or `work(rows, band)` for every band that is not empty, and returns when all
// are done: on the pool's workers, or in order on this thread if there is no pool or its queue is
// full. `work` returns a Status or nothing. The result is the failure or exception of the first
// band that had one. Allocates nothing; must not be called from a task of the same pool.
template <typename Work>
Status ForEachBand(ParallelEngine* pool, const Bands& bands, const Work& work) {
  const auto call = [](const void* erased, RowRange rows, [[maybe_unused]] int band) {
    const Work& typed = *static_cast<const Work*>(erased);
    if constexpr (std::is_invocable_v<const Work&, RowRange, int>) {
      return CatchExceptions([&] { return typed(rows, band); });
    } else {
      return CatchExceptions([&] { return typed(rows); });
    }
  };
  return internal::RunBands(pool, bands, call, &work);
}

// The usual split: `count` equal bands on a pool, and all rows as one band without.
inline Bands BandsFor(const ParallelEngine* pool, int count, int rows, int multiple = 1) {
  return Bands::Equal(pool ? count : 1, rows, multiple);
}

template <typename Work>
Status ForEachBand(ParallelEngine* pool, int count, int rows, const Work& work) {
  return ForEachBand(pool, BandsFor(pool, count, rows), work);
}

// Calls `work(k)` for k in [0, count), for tasks that are not runs of rows. At most kMaxBands.
template <typename Work>
Status ForEachTask(ParallelEngine* pool, int count, const Work& work) {
  return ForEachBand(pool, Bands::Equal(count, count), [&](RowRange k) { return work(k.first); });
}

}  // namespace lumiset
