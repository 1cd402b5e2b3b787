/*
 * Runs an OpenCV loop body over stripes of its range, each stripe being one band for ForEachBand.
 */
#include "parallel/loop_bridge.h"

#include <cmath>

#include "parallel/bands.h"

namespace lumiset {

Status parallel_for_pool(ParallelEngine* pool, const cv::Range& range,
                         const cv::ParallelLoopBody& body, double nstripes) {
  constexpr double kMaxStripes = 16;
  const int length = range.size();
  if (length < 1) return Status::kOk;
  const double wanted = nstripes > 0 ? std::clamp<double>(nstripes, 1, length) : length;
  const int stripes = pool ? static_cast<int>(std::lrint(std::min(wanted, kMaxStripes))) : 1;

  // Edges are rounded to the nearest element: 10 elements in 4 stripes start at 0, 3, 5 and 8. `k`
  // has 64 bits because k * length can exceed an int.
  const Bands bands = Bands::StartingAt(
      stripes, length, [&](int64_t k) { return (k * length + stripes / 2) / stripes; });
  return ForEachBand(stripes > 1 ? pool : nullptr, bands, [&](RowRange stripe) {
    // Bands count from 0, so the start of the range is added back.
    body(cv::Range(range.start + stripe.first, range.start + stripe.last));
  });
}

}  // namespace lumiset
