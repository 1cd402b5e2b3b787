// From depth and brightness to levels and weights.
#include "dof/levels/highlights.h"
#include "dof/levels/level_map.h"
#include "dof/levels/weights.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Each pixel equals its column, so a column number can be read as a depth. The plane is shared and
// must not be written to.
const TestPlane8& Ramp() {
  static const TestPlane8 ramp = TestPlane8::Of({256, 2}, [](int x, int) { return x; });
  return ramp;
}

TEST(LevelScale, CompressesADeepForegroundAndClampsAFocusOutsideTheScene) {
  const struct {
    Percentiles range;
    int focus, near_scale, top, base;
  } cases[] = {{{112, 240}, 112, 32, 128, 19}, {{112, 232}, 212, 11, 34, 5},
               {{112, 192}, 172, 10, 20, 3},   {{240, 240}, 112, 32, 128, 19},
               {{112, 112}, 240, 11, 44, 6},   {{240, 240}, 240, 32, 0, 0}};
  for (const auto& c : cases) {
    const LevelScale scale = ComputeLevelScale(c.range, c.focus, {.strength = 1});
    EXPECT_EQ(std::tuple(scale.near_scale, scale.top, scale.base),
              std::tuple(c.near_scale, c.top, c.base));
    EXPECT_EQ(scale.BlursAnything(), c.top > 0);
  }
  const LevelScale curved = ComputeLevelScale({112, 240}, 112, {.strength = 2});
  // Strength acts as an exponent: 64 is half of the top of 128, and a half squared leaves a
  // quarter, 32. The end of the curve stops at 127.
  EXPECT_EQ(curved.curve[64], 32);
  EXPECT_EQ(curved.curve[255], 127);
}

TEST(LevelCurves, FollowTheSignedDistanceFromTheFocus) {
  const LevelScale scale = ComputeLevelScale({112, 212}, 162, {.strength = 1});
  TestPlane8 level(Ramp().size()), near(Ramp().size()), closeness(Ramp().size());
  ASSERT_OK(DofLayer_LevelCurves_Parallel(nullptr, Ramp(), scale, {level, near, closeness}));
  // Closeness is 127 less the distance either way, kept within 1 to 126. Near loses 3 for each
  // level of distance, so 10 gives 97, but returns to 127 from 11 levels in front of the focus.
  // The level is 1, not 0, at the focus itself, and stops at 30 in front and 50 behind.
  const int cases[][4] = {{0, 1, 127, 126},   {10, 10, 97, 117},  {-10, 8, 97, 117},
                          {-11, 8, 127, 116}, {-50, 30, 127, 77}, {90, 50, 0, 37},
                          {-160, 30, 127, 1}};
  for (const auto& [distance, want_level, want_near, want_closeness] : cases) {
    SCOPED_TRACE(distance);
    // Reading the second row also checks that the rows are stepped through correctly.
    EXPECT_EQ(level.At(162 + distance, 1), want_level);
    EXPECT_EQ(near.At(162 + distance, 1), want_near);
    EXPECT_EQ(closeness.At(162 + distance, 1), want_closeness);
  }
}

TEST(LevelMap, ABlurredForegroundSpillsOverTheSubjectButTheBackgroundDoesNot) {
  const auto depth = TestPlane8::Of({120, 24}, [](int x, int) {
    return x < 40 ? 112 : x < 80 ? 176 : 240;
  });
  const LevelScale scale = ComputeLevelScale({112, 240}, 176, {});
  // The maps may be larger or smaller than the depth, also by a different factor in each
  // direction.
  for (Size size : {Size{120, 24}, Size{240, 48}, Size{180, 30}, Size{60, 12}}) {
    SCOPED_TRACE(size.width);
    const auto edges = TestPlane8::Of(size, [](int, int) { return 255; });
    TestPlane8 level(size), near(size), closeness(size);
    ASSERT_OK(DofRenderer_ComputeLevelMap(kProcessHeap, nullptr, {depth, edges, scale, 17},
                                          {level, near, closeness}));
    // Takes a column of the depth map, whose strips meet at 40 and 80, to the same place in the
    // level map.
    const auto level_at = [&](int x) { return level.At(x * size.width / 120, size.height / 2); };
    EXPECT_EQ(level_at(10), scale.near_cap);
    // Three columns inside the subject the foreground's blur still shows, while two columns before
    // the background the subject is sharp.
    EXPECT_GT(level_at(43), scale.base);
    EXPECT_EQ(level_at(60), 1);
    EXPECT_EQ(level_at(78), 1);
    EXPECT_NEAR(level_at(82), scale.top, 1);
  }
}

TEST(Weights, FavourFarHighlightsUpToWhatADiskSumCanHold) {
  const struct {
    int near, highlight, closeness, area, weight;
  } cases[] = {{0, 0, 27, 5, 100},    {0, 64, 126, 5, 23},    {8, 128, 117, 5, 250},
               {16, 192, 27, 5, 900}, {19, 255, 1, 5, 126},   {127, 255, 1, 5, 126},
               {0, 255, 0, 5, 11430}, {0, 255, 0, 3850, 2187}};
  // Without a highlight the weight is 127 - closeness, which a highlight multiplies the more the
  // farther the pixel is: 100 * 9 = 900, and at most 127 * 90 = 11430. For a disk of 3850 pixels
  // the limit is 2187, as 2187 * 255 * 3850 just fits a signed 32 bit sum and 2188 would not.
  for (const auto& c : cases) {
    const auto plane = [](int value) {
      return TestPlane8::Of({70, 1}, [&](int, int) { return value; });
    };
    // The heavy mask starts at 1, so both of its results, 0 and 255, have to be written.
    const TestPlane8 near = plane(c.near), highlight = plane(0), closeness = plane(c.closeness),
                     heavy = plane(1);
    // Pixel 66 lies beyond the last multiple of 16 in a row of 70, and its neighbours must stay
    // unaffected.
    highlight.At(66, 0) = c.highlight;
    TestPlane<int16_t> weights(near.size());
    ASSERT_OK(DofLayer_WeightTable_Parallel(nullptr, {near, highlight, closeness}, c.area, weights,
                                            heavy));
    EXPECT_EQ(weights.At(66, 0), c.weight);
    EXPECT_EQ(heavy.At(66, 0), c.weight > 255 ? 255 : 0);
    EXPECT_EQ(weights.At(3, 0), 127 - c.closeness);
    EXPECT_EQ(weights.At(65, 0), 127 - c.closeness);
  }
}

TEST(Highlights, BeginLowerInABrightPicture) {
  const struct {
    int background, spread, value, highlight;
  } cases[] = {{50, 2, 255, 100}, {50, 2, 253, 35}, {50, 2, 250, 0},
               {150, 2, 250, 25}, {150, 2, 245, 0}, {50, 0, 255, 0}};
  // A value of 250 is no highlight on a background of 50 but counts 25 on one of 150. The full 100
  // is reached at 255, and a spread of 0 yields none at all.
  for (const auto& c : cases) {
    const auto luma = TestPlane8::Of(
        {8, 8}, [&](int x, int y) { return x == 3 && y == 3 ? c.value : c.background; });
    TestPlane8 highlights(luma.size());
    ASSERT_OK(Highlight_RemapLuma(nullptr, luma, c.spread, 100, highlights));
    EXPECT_EQ(highlights.At(3, 3), c.highlight) << c.background << ' ' << c.value;
  }
}

TEST(Highlights, OnlyCompactSpotsInSmallBrightRegionsAreKept) {
  const auto luma = TestPlane8::Of({200, 60}, [](int, int) { return 40; });
  FillPlane(luma.Crop(Rect::At({150, 5}, {45, 45})), 230);
  // The rejected spots are tiny, long, large, or like the first one but inside the wide bright
  // region.
  const struct {
    Rect rect;
    bool kept;
  } spots[] = {{Rect::At({10, 20}, {6, 6}), true},
               {Rect::At({35, 20}, {2, 2}), false},
               {Rect::At({55, 20}, {20, 3}), false},
               {Rect::At({100, 20}, {14, 14}), false},
               {Rect::At({170, 20}, {6, 6}), false}};
  for (const auto& spot : spots) FillPlane(luma.Crop(spot.rect), 255);
  TestPlane8 highlights(luma.size());
  ASSERT_OK(Highlight_RemapLuma(nullptr, luma, 2, 24, highlights));
  ASSERT_OK(Highlight_SelectSpots(kProcessHeap, nullptr, luma, {20, 0.01f, 200, 5, 3, 0.35f}, 2,
                                  highlights));
  // A rejected spot is turned down to 2, not cleared, while pixels that were no highlight stay at
  // 0.
  for (const auto& [rect, kept] : spots)
    EXPECT_EQ(highlights.At(rect.left, rect.top), kept ? 24 : 2) << rect.left;
  EXPECT_EQ(highlights.At(0, 0), 0);
}

}  // namespace
}  // namespace lumiset
