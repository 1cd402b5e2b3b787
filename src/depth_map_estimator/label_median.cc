/*
 * Smooths a finished job's label map in place. Each level, in rising order, becomes a plane of 0
 * and 1, is spread over its neighbourhood, and is added to a running sum whose crossing of one
 * half fixes the pixel's label. Results gather in a separate plane, because the map must keep its
 * old labels until the last level has been counted.
 */
#include "depth_map_estimator/label_median.h"

#include <algorithm>

#include "depth_map_estimator/context.h"
#include "depth_map_estimator/image_process/box_mean.h"
#include "depth_map_estimator/image_process/color_guided_filter.h"

namespace lumiset {
namespace {

constexpr int kSidePerRadius = 40;
constexpr float kGuideEps = 0.0001f;
constexpr float kMedianShare = 0.5f;

}  // namespace

Status LabelMap_GuidedMedian(DepthMapEstimator& estimator) {
  const Plane8 map = estimator.planes.job_map;
  const Size size = map.size();
  const int levels = estimator.rectification.range.Span() + 1;
  const int radius = std::max(size.width, size.height) / kSidePerRadius;

  ColorGuide<float> guide;
  RETURN_IF_ERROR(
      ColorGuide_Prepare(estimator.context, estimator.planes.job_color, radius, kGuideEps, guide));
  PlaneBuffer<float> indicator, spread, sum;
  PlaneBuffer<uint8_t> median;
  RETURN_IF_ERROR(indicator.Allocate(estimator.context, size));
  RETURN_IF_ERROR(spread.Allocate(estimator.context, size));
  RETURN_IF_ERROR(sum.AllocateZeroed(estimator.context, size));
  RETURN_IF_ERROR(median.AllocateZeroed(estimator.context, size));

  // 0 marks an undecided pixel in `median`, and the loop below starts at 1, so no label may stay
  // 0.
  for (int y : map.Rows()) std::replace(map.Row(y), map.Row(y) + map.width, uint8_t{0}, uint8_t{1});
  // A level found in few pixels is not worth the guided filter.
  const size_t common = levels > 0 ? size.Area() / levels : 0;
  for (int level = 1; level < levels; ++level) {
    size_t count = 0;
    for (int y : map.Rows()) {
      for (int x = 0; x < map.width; ++x) {
        const bool at_level = map.At(x, y) == level;
        indicator.At(x, y) = at_level ? 1.0f : 0.0f;
        count += at_level;
      }
    }
    if (count == 0) continue;
    // With 76800 pixels and 64 levels, `common` is 1200: a level of 1200 pixels takes the box
    // mean, one of 1201 the guided filter.
    RETURN_IF_ERROR(count <= common ? BoxMean_F32(estimator.context, indicator, spread, radius)
                                    : ColorGuide_Filter<float>(estimator.context, guide, indicator,
                                                               spread, false));
    for (int y : map.Rows()) {
      for (int x = 0; x < map.width; ++x) {
        sum.At(x, y) += spread.At(x, y);
        // Shares of 0.3 at level 5, 0.3 at 6 and 0.4 at 9 pass one half at 6; later levels then
        // find the pixel decided.
        if (median.At(x, y) == 0 && sum.At(x, y) > kMedianShare) {
          median.At(x, y) = static_cast<uint8_t>(level);
        }
      }
    }
  }
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      // A pixel whose sum never passed one half keeps its label.
      if (median.At(x, y) != 0) map.At(x, y) = median.At(x, y);
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
