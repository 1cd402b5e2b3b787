/*
 * Exercises the steps that turn raw matches into a finished map: morphology on masks, hole
 * filling, blending with the previous map, conversion to levels, and flattening people to one
 * depth. Small inputs are drawn as text, where a letter is a pixel's value and a dot a hole, and
 * larger ones are painted as rectangles. OwnedMap provides the storage behind the TrustedMap that
 * the level and face functions change in place. Lower levels are nearer after the conversion,
 * which the tests of people rely on.
 */
#include <climits>
#include <string>
#include <vector>

#include "cvp/post_process/face_regions.h"
#include "cvp/post_process/levels.h"
#include "cvp/post_process/morphology.h"
#include "cvp/post_process/temporal_blend.h"
#include "imagelib/rotate.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Rows = std::vector<std::string>;

// The characters themselves become the pixel values, so a filled pixel can be compared with the
// letter it came from.
TestPlane8 Drawn(const Rows& rows) {
  return TestPlane8::Of({int(rows[0].size()), int(rows.size())},
                        [&](int x, int y) { return rows[y][x]; });
}

// 255 for all but the dots.
TestPlane8 MaskOf(const Rows& rows) {
  return TestPlane8::Of(Drawn(rows).size(),
                        [&](int x, int y) { return rows[y][x] == '.' ? 0 : 255; });
}

// The base only views the planes, and bases are built before members, so the views are set in the
// constructor's body. They point into this object: a copy would still view the original's planes.
struct OwnedMap : TrustedMap {
  OwnedMap(Size size, uint8_t level)
      : planes{TestPlane8(size, 0), TestPlane8(size, 0)}, weights(size, 0) {
    static_cast<TrustedMap&>(*this) = {planes[0], planes[1], weights};
    FillPlane(values, level);
    FillPlane(validity, kValid);
    FillPlane(confidence, kMatchedConfidence);
  }
  TestPlane8 planes[2];
  TestPlane<float> weights;
};

TEST(Morphology, OpensSpecksAndClosesGapsButKeepsTheBorder) {
  PlaneBuffer<uint8_t> element, out;
  ASSERT_OK(Morph_SquareElement(3, element));
  ASSERT_OK(Morph_Open(MaskOf({"##...#..", "##......", "...###..", "#..####.", "...###.."}),
                       element, out));
  // The block in the corner survives although it is only 2 x 2, because positions outside the mask
  // do not erode it. The lone pixels and the fourth one of the longer row have no full 3 x 3
  // square around them and go.
  EXPECT_TRUE(
      SamePlanes(out, MaskOf({"##......", "##......", "...###..", "...###..", "...###.."})));
  ASSERT_OK(Morph_Close(MaskOf({"#..#....", "#.##...."}), element, out));
  EXPECT_TRUE(SamePlanes(out, MaskOf({"####....", "####...."})));
}

// A run of holes between two known pixels is filled in every mode here, each hole from the nearer
// end. A run that reaches a border is filled only if the mode names that border. With
// kBottomBorder, b is carried down its column first, and the gaps between it and the left column
// can then be closed along the rows.
TEST(HoleFiller, FillsFromTheNearestPixelTowardTheBordersOfItsMode) {
  const Rows holes = {"......", ".a..b.", "......", "......", ".c....", "......"};
  const std::pair<FillMode, Rows> cases[] = {
      {FillMode::kNoBorder, {"......", ".aabb.", ".a....", ".c....", ".c....", "......"}},
      {FillMode::kBottomBorder, {"......", ".aabb.", ".aabb.", ".ccbb.", ".ccbb.", ".ccbb."}},
      {FillMode::kTopBorder, {".aabb.", ".aabb.", ".a....", ".c....", ".c....", "......"}},
      {FillMode::kLeftBorder, {"......", "aaabb.", "aa....", "cc....", "cc....", "......"}},
      {FillMode::kRightBorder, {"......", ".aabbb", ".aaaaa", ".ccccc", ".ccccc", "......"}},
      {FillMode::kAllBorders, {"aaabbb", "aaabbb", "aaabbb", "cccbbb", "ccccbc", "cccbbb"}}};
  for (const auto& [mode, expected] : cases) {
    TestPlane8 map = Drawn(holes), distance(map.size());
    CvpMap_FillHoles(map, MaskOf(holes), distance, 255, mode);
    EXPECT_TRUE(SamePlanes(map, Drawn(expected))) << static_cast<int>(mode);
    // The corner (5, 5) touches two borders and has no known pixel in its row or column, so only
    // kAllBorders reaches it.
    EXPECT_EQ(distance.At(5, 5) == kNotFilled, mode != FillMode::kAllBorders);
  }
}

TEST(HoleFiller, LimitsShortRunsOnly) {
  // 30 is the longest run that kShortRuns fills. In the gap of 600 the middle is 300 pixels from
  // either end, more than a byte can count, and must still not be taken for unfilled.
  for (int gap : {30, 31, 600}) {
    const Rows row = {"a" + std::string(gap, '.') + "b"};
    for (FillMode mode : {FillMode::kShortRuns, FillMode::kNoBorder}) {
      TestPlane8 map = Drawn(row), distance(map.size());
      CvpMap_FillHoles(map, MaskOf(row), distance, 255, mode);
      EXPECT_EQ(distance.At(gap / 2, 0) == kNotFilled, mode == FillMode::kShortRuns && gap > 30);
    }
  }
}

TEST(TemporalBlend, MatchesTheFormula) {
  for (Size size : {Size{1, 1}, Size{17, 9}, Size{300, 4}}) {
    for (GlobalShift motion : {GlobalShift{}, {2.9f, -1.2f}, {-7, 1}, {1e30f, 0}}) {
      const auto before = TestPlane8::Noise(size, 1), previous = TestPlane8::Noise(size, 2);
      const auto guide = TestPlane<Pixel3>::Noise(size, 3),
                 old_guide = TestPlane<Pixel3>::Noise(size, 4);
      // The reference averages the 3 x 3 previous pixels around the position the motion came from,
      // weighting each by 1 / (15 + colour difference). The current value keeps 0.25: a value of
      // 100 with an average of 140 gives 100 + 0.75 * 40 + 0.5, stored as 130. With no neighbour
      // inside the frame the value stays as it is.
      const auto expected = TestPlane8::Of(size, [&](int x, int y) {
        float weights = 0, sum = 0;
        for (int k = 0; k < 9; ++k) {
          // Motion is cut toward zero, 2.9 to 2 and -1.2 to -1. The cap of 1e4 is needed because
          // converting 1e30 to int is undefined, and it still lands outside every frame used here.
          const Point p = {x - int(std::min(motion.x, 1e4f)) + k % 3 - 1,
                           y - int(motion.y) + k / 3 - 1};
          if (!Rect::Of(size).Contains(p)) continue;
          int distance = 15;
          for (int c = 0; c < 3; ++c)
            distance += std::abs(guide.At(x, y).channel[c] - old_guide.At(p.x, p.y).channel[c]);
          weights += 1.0f / distance;
          sum += 1.0f / distance * previous.At(p.x, p.y);
        }
        const float value = before.At(x, y);
        return weights > 0 ? value + 0.75f * (sum / weights - value) + 0.5f : value;
      });
      TestPlane8 map = TestPlane8::CopyOf(before);
      CvpMap_TemporalBlend(map, guide, previous, old_guide, motion, 0.25f);
      EXPECT_TRUE(SamePlanes(map, expected));
    }
  }
}

TEST(Levels, DropOutliersAtBothEnds) {
  // Of 3200 pixels, 800 are at disparity 40, 30 at 2 and 90 at 60, and the rest at 10. The two
  // small strips are the outliers.
  OwnedMap map({100, 32}, 10);
  FillPlane(map.values.CropRows({0, 8}), 40);
  FillPlane(map.values.Crop({0, 8, 30, 9}), 2);
  FillPlane(map.values.Crop({0, 9, 90, 10}), 60);
  const int near_level = ConvertDisparities(map, 64);
  // The levels checked fit 255 - 3 * disparity: 40 gives 135 and 10 gives 225. The nearest level
  // is taken from the 800 pixels at 40, not from the 90 at 60.
  EXPECT_EQ(near_level, 135);
  EXPECT_EQ(map.values.At(0, 31), 225);
  // The result is the far level. Pixels beyond either end lose their validity, while those exactly
  // at the near level, as in row 0, keep it.
  EXPECT_EQ(CutNearOutliers(map, near_level, 0, 0), 225);
  EXPECT_EQ(map.validity.At(0, 0), kValid);
  EXPECT_EQ(map.validity.At(0, 8), kInvalid);
  EXPECT_EQ(map.validity.At(0, 9), kInvalid);
  EXPECT_EQ(map.confidence.At(0, 9), kFilledConfidence);

  // Values outside the range are pulled to its ends, so both strips finish close to the levels of
  // the large areas.
  ClipRange(map.values);
  EXPECT_EQ(map.values.At(0, 8), 220);
  EXPECT_EQ(map.values.At(0, 9), 130);
}

TEST(Levels, EqualizeWithoutWrapping) {
  std::vector<uint8_t> values = {9, 7, 200, 8};
  EXPECT_OK(EqualizeHistogram(values));
  // Each value becomes its rank times 256 / 4, so 7 gives 64 and 9 gives 192. The highest would
  // reach 256, which a byte would wrap to 0, and is held at 255.
  EXPECT_EQ(values, (std::vector<uint8_t>{192, 64, 255, 128}));
  EXPECT_EQ(EqualizeHistogram({}), Status::kNullArgument);
}

class Person : public testing::Test {
 protected:
  static constexpr Size kSize = {120, 120};

  Status Flatten(const TrustedMap& map, const FaceTable& faces) {
    RETURN_IF_ERROR(Morph_SquareElement(3, element_));
    // Faces are given in a frame of 240 x 240, twice the map's side, so their coordinates are
    // halved on the way in.
    return FaceRegions(faces, {240, 240}, kSize).Flatten(map, element_);
  }

  PlaneBuffer<uint8_t> element_;
};

// The scene is painted upright, turned, flattened and turned back, so one set of checks serves all
// four angles. The face covers 45 to 75 of 120 in both directions, which a quarter turn maps onto
// itself, and its rectangle need not be turned. The body has several levels, all of which must
// become the face's 60.
TEST_F(Person, GetsOneDepthWhicheverWayUp) {
  TestPlane8 upright(kSize);
  FillPlane(upright, 200);
  FillPlane(upright.Crop({45, 45, 75, 75}), 60);
  FillPlane(upright.Crop({20, 75, 60, 120}), 40);
  FillPlane(upright.Crop({60, 75, 100, 120}), 41);
  FillPlane(upright.Crop({40, 85, 80, 100}), 50);
  FillPlane(upright.Crop({0, 0, 9, 9}), 20);
  const FillMode modes[] = {FillMode::kBottomBorder, FillMode::kLeftBorder, FillMode::kTopBorder,
                            FillMode::kRightBorder};
  for (uint32_t degrees : {0, 90, 180, 270}) {
    SCOPED_TRACE(degrees);
    const auto turn = [](int by, ConstPlane8 src, Plane8 dst) {
      by % 360 ? RotateImage(by, src, dst) : CopyPlane(src, dst);
    };
    const FaceTable faces = {.rects = {{{90, 90, 150, 150}}}, .angles = {degrees}, .count = 1};
    OwnedMap map(kSize, 0);
    turn(degrees, upright, map.values);
    ASSERT_OK(Flatten(map, faces));
    TestPlane8 result(kSize);
    turn(360 - degrees, map.values, result);
    EXPECT_EQ(result.At(60, 40), 60) << "forehead";
    EXPECT_EQ(result.At(60, 90), 60) << "chest";
    EXPECT_EQ(result.At(95, 115), 60) << "arm";
    EXPECT_EQ(result.At(60, 30), 200) << "background";
    // The corner is nearer than the person but not connected to the body, so it must keep its own
    // level.
    EXPECT_EQ(result.At(4, 4), 20) << "foreground";

    const FaceRegions regions(faces, {240, 240}, kSize);
    // Filling is allowed toward the border where the body leaves the frame: the bottom when
    // upright, the left at 90 degrees.
    EXPECT_EQ(regions.fill_mode(), modes[degrees / 90]);
    // With every pixel invalid, hair above the head is taken from the other map, but the face
    // keeps its level. The temporary map lives until the call returns, long enough for its view.
    FillPlane(map.validity, kInvalid);
    regions.RestoreHair(map, OwnedMap(kSize, 7).values);
    turn(360 - degrees, map.values, result);
    EXPECT_EQ(result.At(60, 30), 7) << "hair";
    EXPECT_EQ(result.At(60, 60), 60) << "chin";
  }
}

// The face below is 30 pixels wide in the map, of which 10 lie past its right edge. Its body lies
// below the map, so only its value and its head are painted.
TEST_F(Person, KeepsTheSizeOfAFaceThatLeavesTheFrame) {
  const FaceTable faces = {.rects = {{{200, 180, 260, 240}}}, .angles = {0}, .count = 1};
  OwnedMap map(kSize, 200);
  FillPlane(map.values.Crop({100, 93, 120, 117}), 60);
  ASSERT_OK(Flatten(map, faces));
  // The face covers 100 to 130 across, so its radius is 15, and (117, 91) lies about 14.1 from the
  // centre. Clipping it to the map first would give a radius of 10 about (110, 105) and leave this
  // point out.
  EXPECT_EQ(map.values.At(117, 91), 60) << "inside a head of radius 15 about (115, 105)";
  EXPECT_EQ(map.values.At(99, 80), 200) << "beside it";
}

TEST_F(Person, IsSkippedWithoutAnAngleOrAnArea) {
  // The first face has an angle beyond a full turn. The second table has a rectangle with its
  // corners swapped and one whose height does not fit an int, and its remaining entries are empty.
  const FaceTable cases[] = {
      {.rects = {{{90, 90, 150, 150}}}, .angles = {361}, .count = 1},
      {.rects = {{{150, 150, 90, 90}, {INT_MAX, INT_MIN, INT_MAX, 0}}}, .count = 16}};
  for (const FaceTable& faces : cases) {
    OwnedMap map(kSize, 0);
    FillWithNoise(map.values, 1);
    EXPECT_OK(Flatten(map, faces));
    EXPECT_TRUE(SamePlanes(map.values, TestPlane8::Noise(kSize, 1)));
  }
}

}  // namespace
}  // namespace lumiset
