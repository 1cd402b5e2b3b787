// Refining the matcher's map as a set of labels, one to a disparity level.
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"

namespace lumiset {

// Spreads each level of the job map over its neighbourhood, by box means for rare levels and by
// the main colour image's guided filter for common ones, and gives each pixel the first level at
// which the spread levels so far pass one half: a weighted median. Labels of 0 become 1. Works on a
// finished job's map and colour image at the matching size.
Status LabelMap_GuidedMedian(DepthMapEstimator& estimator);

}  // namespace lumiset
