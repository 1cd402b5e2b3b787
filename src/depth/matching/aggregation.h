// Summing costs over support regions: once vertical-first, as averages, then horizontal-first.
//
// A sum along an arm is a difference of two running sums, so the work does not depend on the arms'
// lengths. Only the averages are ever stored whole; the sums down the columns live in a ring of as
// many rows as an arm can reach.
#pragma once

#include <functional>

#include "depth/matching/costs.h"
#include "depth/matching/cross_arms.h"

namespace lumiset {

// A byte for each pixel and entry, as one plane for each group.
class CostVolume {
 public:
  Status Allocate(MemContext mem, Size size, int entries);

  int entries() const { return entries_; }
  int groups() const { return (entries_ + kGroupSize - 1) / kGroupSize; }
  Plane<CostGroup<uint8_t>> Group(int group) const {
    return planes_.CropRows({group * height_, (group + 1) * height_});
  }

 private:
  PlaneBuffer<CostGroup<uint8_t>> planes_;
  int height_ = 0;
  int entries_ = 0;
};

// Fills `averages` with the rounded mean cost of each vertical-first region. No arm is longer than
// `reach`, which is below ArmLimits::kMaxFarLength. The rings come from the process heap.
Status AverageVerticalFirst(ParallelEngine* pool, MemContext mem, const MatchingCosts& costs,
                            const CrossArms& arms, int reach, const CostVolume& averages);

// Receives the sums of a run of pixels from `first` rightwards. `sums` has a row for each pixel and
// a column for each entry, and its rows can be read to the end of their last group.
using SumsSink = std::function<void(Point first, Plane<const uint32_t> sums)>;

// Hands `sink` the sum of `averages` over every horizontal-first region, from several threads and
// in no particular order.
Status SumHorizontalFirst(ParallelEngine* pool, const CostVolume& averages, const CrossArms& arms,
                          int reach, const SumsSink& sink);

}  // namespace lumiset
