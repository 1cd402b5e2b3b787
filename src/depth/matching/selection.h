// Choosing each pixel's disparity from its summed costs.
#pragma once

#include "base/buffer.h"
#include "depth/confidence.h"
#include "depth/matching/params.h"

namespace lumiset {

struct Winners {
  Status Allocate(MemContext mem, Size size);

  PlaneBuffer<int16_t> disparity;  // in 1/16 pixel
  PlaneBuffer<int32_t> weights;    // kConfidentWeight where no rival comes close, else 0
  PlaneBuffer<int32_t> best_cost;
  PlaneBuffer<uint8_t> ambiguous;  // 255 where a rival comes fairly close, else 0
};

// Fills a run of `winners` from `first` rightwards. `sums` is as a SumsSink gets it, with values
// below 2^23. The least cost wins, among equals the largest disparity; its rival is the least cost
// that is not next to it.
void StereoSelect_Rows(Plane<const uint32_t> sums, SearchRange range, Point first,
                       const Winners& winners);

}  // namespace lumiset
