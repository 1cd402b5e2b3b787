// The estimator's steps, each by itself.

#include "depth_map_estimator/global_shift.h"
#include "depth_map_estimator/rectification/auto_rectify.h"
#include "depth_map_estimator/rectification/check.h"
#include "depth_map_estimator/rectification/match_maps.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using enum EstimatorMode;
using enum MatcherKind;

TEST(Sizes, FollowFromFrameModeMatcherAndRotation) {
  // Expected sizes. 1280x730 is divided by 3 and rounded down to even numbers, 426x242. For the
  // census matcher, rotation decides which axis shrinks by 0.8: rotation 0 takes 270 rows to 216,
  // rotation 1 takes 500 columns to 400. The 9x9 frame shows that a matching width can come out as
  // 0.
  const struct {
    Size frame;
    EstimatorMode mode;
    MatcherKind matcher;
    int rotation, scale_mode;
    Size working, matching;
  } cases[] = {{{1920, 1080}, kPreview, kHardware, 0, 0, {480, 270}, {384, 216}},
               {{1920, 1080}, kPreview, kHardware, 1, 0, {480, 270}, {384, 270}},
               {{1920, 1080}, kPreview, kHardware, 2, 2, {480, 270}, {192, 216}},
               {{1920, 1080}, kPreview, kCensus, 0, 0, {480, 270}, {480, 216}},
               {{1920, 1080}, kCapture, kHardware, 3, 2, {960, 540}, {960, 270}},
               {{1280, 730}, kPreview, kHardware, 3, 0, {426, 242}, {384, 242}},
               {{16000, 16000}, kPreview, kCensus, 1, 0, {500, 500}, {400, 500}},
               {{9, 9}, kPreview, kHardware, 0, 0, {9, 9}, {0, 7}}};
  for (const auto& c : cases) {
    EXPECT_EQ(WorkingSize_Fit(c.frame, c.mode), c.working);
    const AxisScales scales =
        MatchingScales(c.working, c.mode, c.matcher, c.rotation, c.scale_mode);
    EXPECT_EQ(MatchingSize(c.working, scales), c.matching);
  }
}

TEST(Sizes, ReduceTheMatcherByTheCostScaleOfAMode) {
  EXPECT_EQ(CostScale_ForMode(1).rows, 2);
  EXPECT_EQ(CostScale_ForMode(1).cols, 2);
  EXPECT_EQ(CostScale_ForMode(2).rows, 3);
  EXPECT_EQ(CostScale_ForMode(2).cols, 3);
  // Any other mode, negative ones included, means no reduction.
  for (int mode : {-1, 0, 3})
    EXPECT_EQ(CostScale_ForMode(mode).rows * CostScale_ForMode(mode).cols, 1);
}

TEST(GlobalShift, FollowsThePixelsBelowTheMapsMeanDespiteAChangeOfExposure) {
  const Size size = {120, 90};
  const auto pattern = [](double x, double y) {
    return 110 + 45 * std::sin(x * 0.21 + y * 0.05) + 40 * std::cos(y * 0.26 - x * 0.07);
  };
  const auto previous = TestPlane8::Of(size, pattern);
  // The left part moves by (3.3, -1.6) and the right by (-2, 0), both brightened by 20. The map's
  // mean is (65 * 40 + 55 * 220) / 120 = 122.5, so only columns below 65 count, and all of those
  // lie in the left part.
  const auto current = TestPlane8::Of(size, [&](int x, int y) {
    return 20 + (x < 75 ? pattern(x - 3.3, y + 1.6) : pattern(x + 2, y));
  });
  const auto map = TestPlane8::Of(size, [](int x, int) { return x < 65 ? 40 : 220; });
  const GlobalShift shift = GlobalShift_Estimate(previous, current, map, {}, 1);
  EXPECT_NEAR(shift.x, 3.3, 0.15);
  EXPECT_NEAR(shift.y, -1.6, 0.15);

  const TestPlane8 flat(size), moved(size);
  // When no shift can be measured, the one passed in comes back, be it for want of structure or
  // because a huge start leaves no overlap.
  EXPECT_EQ(GlobalShift_Estimate(flat, current, map, {7, 0}, 1).x, 7);
  EXPECT_EQ(GlobalShift_Estimate(previous, current, map, {1e9f, 0}, 1).x, 1e9f);

  GlobalShift_Apply(previous, moved, shift);
  // Source positions are rounded down and held inside the plane: x = 10 reads 6.7 as 6, and y = 10
  // reads 11.6 as 11. An estimate within the tolerance above gives the same whole pixels.
  EXPECT_TRUE(SamePlanes(moved, TestPlane8::Of(size, [&](int x, int y) {
                           return previous.At(std::max(x - 4, 0), std::min(y + 1, 89));
                         })));
}

// Each group is a count and a disparity, the first x minus the second; rows are equal.
std::vector<SurfMatch> WithDisparities(const std::vector<std::pair<int, float>>& groups) {
  std::vector<SurfMatch> matches;
  for (const auto& group : groups)
    matches.insert(matches.end(), group.first, {200, 9, 200 - group.second, 9});
  return matches;
}

TEST(DisparityRange, ReachesBeyondTheOutermostClusters) {
  DisparityRange range;
  const auto matches = WithDisparities({{2, -50}, {3, 0}, {6, 10}, {2, 1e9f}});
  DisparityRange_FromMatches(kProcessHeap, matches, 384, range);
  // The pairs at -50 and 1e9 are too few to count. The three matches at 0 set the lower end to -20
  // and the six at 10 set the upper to 29.
  EXPECT_EQ(range, (DisparityRange{-20, 29}));
  DisparityRange_FromRectifiedMatches(kProcessHeap, matches,
                                      {.second = Homography::Translation(4, 0)}, 384, range);
  // Moving the second points right by 4 lowers the disparities to -4 and 6. The margin below is
  // now 10 instead of 20, and the one above is still 19.
  EXPECT_EQ(range, (DisparityRange{-14, 25}));
  DisparityRange_FromMatches(kProcessHeap, WithDisparities({{3, 0}, {3, 90}}), 384, range);
  // The cluster at 90 would stretch the range too far, so it stops at 64 disparities, counting
  // both ends.
  EXPECT_EQ(range, (DisparityRange{-20, 43}));
}

TEST(DisparityRange, StaysBoundedWhenNoClusterIsEverFound) {
  DisparityRange range;
  for (int attempt = 0; attempt < 200; ++attempt) {
    DisparityRange_FromMatches(kProcessHeap, {}, 384, range);
    // The range is fed back each round, so even a net growth of 5 per round would reach 1000 by
    // the end.
    range = RangeToSearch(range, kPreview, 3, 1);
    ASSERT_LT(std::max(std::abs(range.min), std::abs(range.max)), 1000);
  }
}

TEST(DisparityRange, IsFittedToTheMatcher) {
  EXPECT_EQ(RangeToSearch({-30, 30}, kPreview, 0, 1), (DisparityRange{-22, 22}));
  EXPECT_EQ(RangeToSearch({-30, 30}, kPreview, 3, 1), (DisparityRange{-30, 30}));
  // {-31, 32} keeps its 64 disparities but slides down by 2. Below, {-60, 20} loses its upper end
  // to come down to 64, and at scale 0.5 {-9, 0} starts at -4 and is widened to 18.
  EXPECT_EQ(RangeToSearch({-31, 32}, kPreview, 3, 1), (DisparityRange{-33, 30}));
  EXPECT_EQ(RangeToSearch({-60, 20}, kCapture, 0, 1), (DisparityRange{-60, 3}));
  EXPECT_EQ(RangeToSearch({-9, 0}, kCapture, 0, 0.5f), (DisparityRange{-4, 13}));
}

TEST(AuxScale, IsMeasuredOnlyFromConsistentRows) {
  const auto measure = [](float scale, float jitter) {
    std::vector<SurfMatch> matches;
    for (float y = 0; y < 200; y += 10) {
      // The constant 5 is a plain offset and must not affect the scale. The jitter changes sign
      // from row to row, so at 4 neighbouring rows disagree by 8 and the measurement is dropped
      // for 1. A scale of 1.0005 is also too near 1 to be used.
      matches.push_back({0, y, 0, 5 + y * scale + jitter});
      jitter = -jitter;
    }
    return MeasureAuxScale(matches, 45);
  };
  EXPECT_NEAR(measure(1.02f, 0), 1.02, 1e-4);
  EXPECT_EQ(measure(1.0005f, 0), 1);
  EXPECT_EQ(measure(1.02f, 4), 1);
}

TEST(MatchMaps, HoldWhatTheComposedTransformLeadsBackTo) {
  const Size from = {64, 48};
  // Identity maps: a value sampled from them is the source position it was read from.
  const auto columns = TestPlane<float>::Of(from, [](int x, int) { return x; });
  const auto rows = TestPlane<float>::Of(from, [](int, int y) { return y; });
  const struct {
    Homography h;
    int rotation;
    AxisScales scales;
    // Where (32, 24) must land. The homography acts about the frame's centre: taken from the
    // corner, the third case's perspective would move this point by a tenth of a pixel. In the
    // second case the shift (4, 0) turns into (0, 4), and (32, 28) scales to (24, 14).
    Position moved_centre;
  } cases[] = {{Homography::Translation(-0.5, 2), 0, {1, 1}, {31.5, 26}},
               {Homography::Translation(4, 0), 1, {0.75f, 0.5f}, {24, 14}},
               {{1, 0, 0, 0, 1, 0, 1 / 2400.0, 0, 0.99}, 2, {0.75f, 0.5f}, {24, 12}}};
  for (const auto& c : cases) {
    const Size to = MatchingSize(from, c.scales);
    const TestPlane<float> x(to), y(to);
    const Homography whole =
        RectifyMaps_FromHomography({columns, rows}, {x, y}, c.h, c.rotation, c.scales, {1, 1});
    EXPECT_NEAR(HomographyApply(whole, {32, 24}).x, c.moved_centre.x, 1e-9);
    EXPECT_NEAR(HomographyApply(whole, {32, 24}).y, c.moved_centre.y, 1e-9);
    // Rows near the ends can come from outside the frame: with a shift of 2, row 0 would need
    // source row -2.
    for (int row = 3; row < to.height - 3; ++row) {
      for (int column = 1; column < to.width; ++column) {
        const Position back = HomographyApply(whole, {x.At(column, row), y.At(column, row)});
        // In the first case the last column needs source x 63.5, but the input map ends at 63, so
        // it may be off by half a pixel.
        const double tolerance = column < to.width - 1 ? 0.01 : 1;
        ASSERT_NEAR(back.x, column, tolerance);
        ASSERT_NEAR(back.y, row, 0.01);
      }
    }
  }
}

}  // namespace
}  // namespace lumiset
