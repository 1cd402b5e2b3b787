// Finding, from features, the misalignment that the calibration has left in a pair.
#pragma once

#include "depth_map_estimator/rectification/disparity_range.h"

namespace lumiset {

struct DepthMapEstimator;

// With a vertical baseline it is expressed in transposed coordinates.
struct Rectification {
  HomographyPair homographies;
  DisparityRange range;
  float aux_scale = 1;  // of the auxiliary image against the main one
};

// The rectification to beat. Its residual is raised with each attempt, so that it ages.
struct RectificationCache {
  Rectification solution = {.range = {-20, 20}};
  float residual = 100000;
};

// Sets the estimator's rectification from its two gray working images. A preview takes the better
// of the new and the cached one and is then no longer in need of rectifying; it fails with too few
// matches or an implausible fit. A capture then settles for no correction, and fails only for lack
// of memory.
bool DepthMapEstimator_AutoRectify(DepthMapEstimator& estimator, ConstPlane8 main, ConstPlane8 aux);

// The ratio of vertical distances in the second image to those in the first, over the pairs of
// matches more than `least_distance` rows apart. 1 if they disagree or it is within a thousandth.
float MeasureAuxScale(std::span<const SurfMatch> inliers, float least_distance);

}  // namespace lumiset
