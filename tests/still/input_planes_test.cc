/*
 * Checks three steps of capture: turning a camera frame into the guide image, turning face boxes
 * along with the image, and correcting a disparity map by skin colour. Each case paints a small
 * picture with known levels, runs one step and compares single pixels or boxes with values worked
 * out by hand.
 */
#include "still/capture/input_planes.h"

#include "still/capture/orientation.h"
#include "still/capture/skin_correction.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// In NV21 order, V before U. RedRamp swaps the pair for NV12, yet the guide's chroma is expected
// in this order for both formats.
constexpr ChromaPair kRed = {200, 100};

// Red, and brighter to the right: 200 levels across the image.
TestImage RedRamp(uint32_t format, Size size) {
  TestImage image(format, size);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) LumaOf(image).At(x, y) = 200 * x / size.width;
  }
  FillPlane(ChromaOf(image),
            format == TD_COLOR_FMT_NV21 ? kRed : ChromaPair{kRed.second, kRed.first});
  return image;
}

TEST(PrepareInputMats, GivesTheSamePictureByEveryRoute) {
  constexpr Size kTarget = {40, 30};
  for (Size size : {Size{40, 31}, Size{41, 30}, Size{80, 60}, Size{123, 91}, Size{160, 120}}) {
    for (uint32_t format : {TD_COLOR_FMT_NV21, TD_COLOR_FMT_NV12}) {
      for (ChromaDetail detail : {ChromaDetail::kHalf, ChromaDetail::kFull}) {
        SCOPED_TRACE(testing::PrintToString(size));
        GuideImage guide;
        ASSERT_OK(PrepareInputMats(nullptr, RedRamp(format, size), kTarget, detail, guide));
        ASSERT_EQ(guide.colour.size(), kTarget);
        // Chroma has half the frame's resolution, so it fills a target 40 wide only from a frame
        // of 80 or more. Smaller frames fall back to half detail even when full is asked for.
        const bool full = detail == ChromaDetail::kFull && size.width >= 80;
        EXPECT_EQ(guide.chroma.size(), full ? kTarget : kTarget.Halved());
        EXPECT_NEAR(guide.luma.At(20, 29), 101, 2);
        EXPECT_EQ(guide.chroma.At(19, 14), kRed);
        // Channel 0 is blue and channel 2 red: 101 + 1.772 * (100 - 128) = 51 and 101 + 1.402 *
        // (200 - 128) = 202.
        EXPECT_NEAR(guide.colour.At(20, 29).channel[0], 51, 5);
        EXPECT_NEAR(guide.colour.At(20, 29).channel[2], 202, 5);
      }
    }
  }
}

TEST(RotateFaceRects, FollowsTheImageThereAndBack) {
  const ScaledFaces upright = {
      .rects = {{{10, 5, 20, 15}}}, .orientations = {1, 2, 3, 4, 5}, .count = 5};
  const auto sides = [](const ScaledFaces& faces) {
    return Rect{faces.rects[0].left, faces.rects[0].top, faces.rects[0].right,
                faces.rects[0].bottom};
  };
  // At 90 degrees (x, y) goes to (50 - y, x), so rows 5 to 15 become columns 35 to 45. Orientation
  // 5 is the same at every turn.
  const std::tuple<int, Rect, std::array<uint32_t, 16>> cases[] = {
      {0, {10, 5, 20, 15}, {1, 2, 3, 4, 5}},
      {90, {35, 10, 45, 20}, {3, 1, 4, 2, 5}},
      {180, {80, 35, 90, 45}, {4, 3, 2, 1, 5}},
      {270, {5, 80, 15, 90}, {2, 4, 1, 3, 5}}};
  for (const auto& [degrees, rect, orientations] : cases) {
    ScaledFaces faces = upright;
    RotateFaceRects(faces, {100, 50}, degrees);
    EXPECT_EQ(sides(faces), rect);
    EXPECT_EQ(faces.orientations, orientations);
    // The way back needs the size of the turned image, which is 50 x 100 after a quarter turn.
    RotateFaceRects(faces, degrees % 180 ? Size{50, 100} : Size{100, 50}, OppositeTurn(degrees));
    EXPECT_EQ(sides(faces), sides(upright));
  }
}

// A face of skin at level 50, with a dark eye, before a gray wall at level 200.
class SkinCorrection : public testing::Test {
 protected:
  static constexpr Size kSize = {120, 100};
  static constexpr FaceRect kFace = {30, 20, 90, 80};
  static constexpr Point kEye = {50, 40}, kSkinHole = {60, 60}, kWallHole = {24, 50},
                         kNearWall = {96, 50}, kOutside = {4, 4};

  void SetUp() override {
    ASSERT_OK(guide_.luma.Allocate(kProcessHeap, kSize));
    ASSERT_OK(guide_.chroma.Allocate(kProcessHeap, kSize.Halved()));
    FillPlane(guide_.luma, 150);
    FillPlane(guide_.chroma, {128, 128});
    // Chroma coordinates are half the luma ones: this is the skin at (30, 20) to (80, 80), and the
    // next line the gray eye around kEye. The skin ends 10 pixels short of the right side of
    // kFace.
    FillPlane(guide_.chroma.Crop({15, 10, 40, 40}), {150, 110});
    FillPlane(guide_.chroma.Crop({24, 19, 27, 22}), {128, 128});
    FillPlane(map_, 200);
    FillPlane(map_.Crop({30, 20, 80, 80}), 50);
    FillPlane(confidence_, kConfidentWeight);
    for (Point hole : {kSkinHole, kWallHole, kOutside}) map_.At(hole.x, hole.y) = 0;
    map_.At(kNearWall.x, kNearWall.y) = 60;
  }

  // The correction acts on the box `second` unless `faces` already holds that face, and changes
  // map_ and confidence_ in place.
  Status Correct(const FaceArrays& faces, const FaceRect& second) {
    return CorrectBySkinColour(nullptr, guide_, faces, {&second, nullptr, 1}, map_, confidence_);
  }
  std::pair<int, int> At(Point p) const { return {map_.At(p.x, p.y), confidence_.At(p.x, p.y)}; }

  GuideImage guide_;
  TestPlane8 map_{kSize};
  TestPlane<int32_t> confidence_{kSize};
};

TEST_F(SkinCorrection, GoesByColourWithinTheBox) {
  ASSERT_OK(Correct({}, kFace));
  // Filled skin is put three fifths of the way from the face to the wall: 50 + 90 = 140.
  EXPECT_EQ(At(kSkinHole), std::pair(50 + 3 * 150 / 5, kFilledWeight));
  EXPECT_EQ(At(kWallHole), std::pair(200, kRescuedWeight));
  // The eye is as gray as the wall, so it takes the wall's level although the map had it at 50,
  // but with a weight of 1.
  EXPECT_EQ(At(kEye), std::pair(200, 1));
  EXPECT_EQ(At(kNearWall), std::pair(60, kRescuedWeight));
  EXPECT_EQ(At({70, 30}), std::pair(50, kConfidentWeight));
  EXPECT_EQ(At(kOutside), std::pair(0, kConfidentWeight));
}

TEST_F(SkinCorrection, BringsALargelyUnmatchedFaceToTheFront) {
  // This empties 35 of the face's 60 rows. The hole then gets the face's own level, 50, instead of
  // 140.
  FillPlane(map_.Crop({30, 45, 80, 80}), 0);
  ASSERT_OK(Correct({}, kFace));
  EXPECT_EQ(At(kSkinHole), std::pair(50, kRescuedWeight));
}

TEST_F(SkinCorrection, SkipsAKnownFaceAndClipsOthers) {
  ASSERT_OK(Correct({&kFace, nullptr, 1}, {35, 25, 95, 85}));
  ASSERT_OK(Correct({}, {500, 20, 600, 80}));
  ASSERT_OK(Correct({}, {90, 80, 30, 20}));
  // One check covers the three calls above: a box overlapping the known face, one beyond the image
  // and one with its sides swapped must all leave the hole empty.
  EXPECT_EQ(At(kSkinHole).first, 0);
  // The width of this box does not fit an int32_t. Clipped, it spans the whole image, so even
  // kOutside is filled.
  ASSERT_OK(Correct({&kFace, nullptr, 1}, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}));
  EXPECT_EQ(At(kOutside).first, 200);
}

}  // namespace
}  // namespace lumiset
