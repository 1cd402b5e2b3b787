// The rules for the estimator's working size and matching size.
#pragma once

#include "depth_map_estimator/depth_map_estimator.h"

namespace lumiset {

// At a quarter or three quarters of a turn the cameras lie above one another.
constexpr bool HasVerticalBaseline(int rotation) { return rotation == 1 || rotation == 3; }

// The frame's size over the least whole factor that brings it within the mode's limit. A reduced
// height is even. The result is empty for a frame of extreme proportions.
Size WorkingSize_Fit(Size frame, EstimatorMode mode);

// The matching size over the working size.
struct AxisScales {
  float x = 1;
  float y = 1;
};

AxisScales MatchingScales(Size working, EstimatorMode mode, MatcherKind matcher, int rotation,
                          int scale_mode);
Size MatchingSize(Size working, AxisScales scales);

// The factors by which the software matcher reduces the rows and the columns of the matching
// size, for a scale mode: 2 for mode 1, 3 for mode 2, else 1.
struct CostScale {
  int rows = 1;
  int cols = 1;
};
constexpr CostScale CostScale_ForMode(int mode) {
  if (mode == 1) return {2, 2};
  if (mode == 2) return {3, 3};
  return {};
}

// The budgets, in bytes, for what an estimator keeps and for what a call needs for a while.
size_t DepthMapEstimator_WorkBlockSize(Size working);
size_t DepthMapEstimator_ScratchSize(Size working);

}  // namespace lumiset
