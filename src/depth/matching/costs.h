// How badly a pixel of the main view matches the auxiliary view at each disparity.
#pragma once

#include <array>

#include "depth/channel_planes.h"
#include "depth/matching/params.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Costs are made and summed a group of consecutive entries at a time, so that the running sums of
// one group stay in the cache. Group g has the entries from g * kGroupSize on.
inline constexpr int kGroupSize = 16;

template <typename T>
using CostGroup = std::array<T, kGroupSize>;

// What is compared, for the volume's rows and all columns of one view.
struct CostFeatures {
  std::array<PaddedPlane<uint8_t>, 3> census;  // eight of the code's bits in each
  PaddedPlane<uint8_t> derivative;
};

// The rows of the cost volume, which are computed when asked for and never stored whole. The volume
// has every `step`-th pixel of the views each way, but the windows and disparities are full-size.
class MatchingCosts {
 public:
  // The views have one size.
  Status Prepare(ParallelEngine* pool, MemContext mem, ConstPlane8 main, ConstPlane8 aux, int step,
                 CostMode mode, SearchRange range);

  // One group for each pixel of row `y`: the Hamming distance of 5 x 5 census codes (0 to 24), the
  // difference of capped Sobel derivatives (0 to 62), or that plus four times the distance. Beyond
  // its sides the auxiliary view is mirrored. Entries beyond the range mean nothing.
  void Row(int y, int group, CostGroup<uint8_t>* costs) const;

  SearchRange range() const { return range_; }

 private:
  Status Describe(ParallelEngine* pool, MemContext mem, ConstPlane8 view, int margin,
                  CostFeatures& features) const;

  CostFeatures main_, aux_;
  Size size_;
  int step_ = 1;
  CostMode mode_ = CostMode::kCensus;
  SearchRange range_;
};

}  // namespace lumiset
