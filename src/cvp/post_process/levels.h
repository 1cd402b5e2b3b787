// The steps of the post-processing that go by a map's histogram.
#pragma once

#include <cstdint>
#include <span>

#include "base/plane.h"
#include "base/status.h"
#include "cvp/post_process/trusted_map.h"

namespace lumiset {

// Turns the hardware's disparities into levels, 255 the farthest, and invalidates those beyond the
// farthest hundredth. Gives the level at which the nearest tenth ends.
int ConvertDisparities(const TrustedMap& map, uint32_t max_disparity);

// Distrusts the few pixels that are nearer than the subject, which is looked for from about
// `near_level` on. Gives the level of the far background.
int CutNearOutliers(const TrustedMap& map, int near_level, float invalid_share, int rotation);

// Clamps the nearest and the farthest thirty-second to the rest, and lowers all levels a little.
void ClipRange(Plane8 map);

// Spreads the values so that their histogram is about level. kNullArgument if there are none.
Status EqualizeHistogram(std::span<uint8_t> values);

}  // namespace lumiset
