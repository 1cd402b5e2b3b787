/*
 * Runs the guided median on a label map beside a colour image with one vertical edge. The helper
 * fills both planes inside an estimator, and the filter then rewrites the map in place, so the
 * tests read their result from the same plane.
 */
#include "depth_map_estimator/label_median.h"

#include <functional>

#include "depth_map_estimator/context.h"
#include "support/checks.h"

namespace lumiset {
namespace {

constexpr Size kSize = {160, 120};

EstimatorOwner EstimatorWithJob(const std::function<uint8_t(int, int)>& label) {
  EstimatorOwner estimator(
      DepthMapEstimator_Create(kProcessHeap, kSize, kSize, EstimatorMode::kCapture, nullptr));
  DepthMapEstimator_SetRotation(*estimator, 0);
  // The range covers the labels that the tests draw, from 0 to 9.
  estimator->rectification.range = {0, 15};
  const EstimatorPlanes& planes = estimator->planes;
  for (int y : planes.job_map.Rows()) {
    for (int x = 0; x < planes.job_map.width; ++x) {
      const bool left = x < kSize.width / 2;
      // The guide changes in its first channel alone, from 50 to 180 at column 80.
      planes.job_color.At(x, y) = Pixel3{{static_cast<uint8_t>(left ? 50 : 180), 100, 100}};
      planes.job_map.At(x, y) = label(x, y);
    }
  }
  return estimator;
}

TEST(LabelMedian, CleansStrayLabelsUpToTheGuidesEdges) {
  const EstimatorOwner estimator = EstimatorWithJob([](int x, int y) -> uint8_t {
    // Strays are sparse, one pixel in 143 here and one in 119 on the next line, so the true label
    // keeps its majority around them.
    if (x % 13 == 4 && y % 11 == 3) return 7;
    if (x % 17 == 9 && y % 7 == 2) return 0;
    return x < kSize.width / 2 ? 5 : 9;
  });
  ASSERT_OK(LabelMap_GuidedMedian(*estimator));
  const ConstPlane8 map = estimator->planes.job_map;
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      // The step from 5 to 9 must stay exactly at the guide's edge, not merely near it.
      ASSERT_EQ(map.At(x, y), x < kSize.width / 2 ? 5 : 9) << x << "," << y;
    }
  }
}

TEST(LabelMedian, KeepsASingleLevelAndRaisesZeros) {
  for (uint8_t level : {0, 3}) {
    const EstimatorOwner estimator = EstimatorWithJob([=](int, int) { return level; });
    ASSERT_OK(LabelMap_GuidedMedian(*estimator));
    const ConstPlane8 map = estimator->planes.job_map;
    // A map of zeros comes out as ones, while level 3 passes unchanged.
    EXPECT_EQ(map.At(0, 0), std::max<uint8_t>(level, 1));
    EXPECT_EQ(map.At(kSize.width - 1, kSize.height / 2), std::max<uint8_t>(level, 1));
  }
}

}  // namespace
}  // namespace lumiset
