// Between the estimator's view of a pair and the hardware's, in which the auxiliary camera is on
// the right and no disparity is negative.
#pragma once

#include "base/plane.h"
#include "cvp/matcher_job.h"
#include "cvp/processor.h"

namespace lumiset {

inline constexpr uint8_t kValid = 255;
inline constexpr uint8_t kInvalid = 0;

// The hardware's results are taken, and refined, at a third of the matching size.
inline constexpr int kOutputFactor = 3;

constexpr Size OutputSizeFor(Size match_size) {
  return {match_size.width / kOutputFactor, match_size.height / kOutputFactor};
}

constexpr bool IsQuarterTurn(int rotation) { return rotation == 1 || rotation == 3; }

// In place: mirrors both images at rotation 2, and slides the auxiliary one along the baseline
// until the far end of the range is a disparity of 0. Quarter turns remain to be made.
void AlignPair(const MatcherJob& job);

// Samples the tiled outputs for images of `image_size` into two planes of one size, undoing the
// mirroring or the turn. `validity` receives kValid or kInvalid.
void UnpackTiles(const DfsOutput& tiles, Size image_size, int rotation, Plane8 disparity,
                 Plane8 validity);

}  // namespace lumiset
