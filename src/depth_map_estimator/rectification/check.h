// Keeping an estimator's matching maps and its range of disparities fit for use.
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"
#include "depth_map_estimator/rectification/disparity_range.h"

namespace lumiset {

// Rectifies anew if the estimator needs that and Compute's `flags` allow it; only then are the two
// gray working images read. Whether the range is usable: if not, the next call rectifies again.
bool DepthMapEstimator_CheckRectification(DepthMapEstimator& estimator, ConstPlane8 main,
                                          ConstPlane8 aux, uint32_t flags);

// The same check on the pair that DepthMapEstimator_ComputePrepared has kept, whatever the range
// found. A preview searches a narrower range than Compute's, in levels of four.
bool DepthMapEstimator_Rerectify(DepthMapEstimator& estimator);

// The range that a matcher searches, for one measured at the working size. `scale` is the matching
// scale along the baseline.
DisparityRange RangeToSearch(DisparityRange measured, EstimatorMode mode, int rotation,
                             float scale);

}  // namespace lumiset
