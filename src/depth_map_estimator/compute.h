// The ways from a map at the matching size back into the main camera's working image.
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"

namespace lumiset {

// Writes the shifted map into the result image.
void DepthMapEstimator_WarpBack(DepthMapEstimator& estimator);

// Sends the matcher's own map through the same homography in place, after waiting for it.
Status DepthMapEstimator_WarpJobMap(DepthMapEstimator& estimator);

}  // namespace lumiset
