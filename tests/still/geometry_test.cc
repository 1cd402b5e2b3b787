/*
 * Checks the size at which stills are processed, the remap maps built from a calibration, and the
 * engine's lifetime and settings. The geometry cases start from Cameras(), which decodes a made-up
 * calibration, then change part of the setup and read single positions of the maps that
 * BuildWorkingGeometry fills.
 */
#include <cmath>

#include "calibration/blob.h"
#include "still/still_engine.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

constexpr Size kImage = {320, 240};

CameraSetup Cameras(const AuxCamera& aux = {}) {
  const std::vector<uint8_t> blob = MakeCalibration(kImage, aux);
  return {.calibration = CaliBlob_Decode({blob.data(), kCaliBlobBytes})};
}

// Both sides are divided by one whole number and rounded down to even: 4036 / 5 = 807 gives 806,
// and 7 / 4 = 1 gives 0. Preset 0 keeps a side of 1080 but halves 1081.
TEST(ProcessingSize, DividesByTheLeastWholeFactor) {
  const std::tuple<Size, int, Size> cases[] = {
      {{4000, 3000}, 0, {1000, 750}}, {{1080, 1920}, 0, {540, 960}},  {{1080, 721}, 0, {1080, 720}},
      {{1081, 601}, 0, {540, 300}},   {{2161, 1000}, 7, {1080, 500}}, {{4036, 3000}, 1, {806, 600}},
      {{4000, 3000}, 2, {800, 600}},  {{4000, 3000}, 3, {570, 428}},  {{4000, 7}, 0, {1000, 0}}};
  for (const auto& [image, preset, expected] : cases) {
    EXPECT_EQ(ProcessingSize(image, preset), expected);
  }
}

TEST(WorkingGeometry, FitsTheCalibrationToSmallerFrames) {
  CameraSetup cameras = Cameras();
  cameras.info = MakeCameraInfo({320, 240, 320, 240}, 160, 240);
  WorkingGeometry geometry;
  ASSERT_OK(
      BuildWorkingGeometry(cameras, {.rotation_margin = true}, {160, 120}, {240, 180}, geometry));
  EXPECT_EQ(geometry.adjusted.main, (Intrinsics{128, 128, 80, 60}));
  EXPECT_EQ(geometry.back_map.size(), (Size{160, 120}));
  // The margin adds 8 pixels on each side, so (108, 38) here is picture position (100, 30). The
  // aux image is 1.5 times the main one, hence 150 and 45.
  ASSERT_EQ(geometry.maps.aux.size(), (Size{160 + 2 * 8, 120 + 2 * 8}));
  EXPECT_EQ(geometry.maps.main.x.At(100, 30), 100);
  EXPECT_EQ(geometry.maps.aux.x.At(108, 38), 150);
  EXPECT_EQ(geometry.maps.aux.y.At(108, 38), 45);
}

TEST(WorkingGeometry, JoinsTheCallersProfilesAtTheOuterRadii) {
  CameraSetup cameras = Cameras();
  cameras.profiles_enabled = true;
  // The values are all equal, so an unmoved position at half the radius shows that the profiles do
  // not count there. Further out the 4 percent applies in full when merging and by half otherwise.
  std::fill_n(cameras.profiles.main.values, 11, 4.0f);
  std::fill_n(cameras.profiles.aux.values, 11, -4.0f);
  for (bool merge : {false, true}) {
    WorkingGeometry geometry;
    ASSERT_OK(BuildWorkingGeometry(cameras, {.merge_profiles = merge}, kImage, kImage, geometry));
    // The corner is 200 pixels from the centre; these lie at 0.5, 0.8 and 0.9 of that.
    EXPECT_NEAR(geometry.maps.main.x.At(240, 180), 240, 0.01);
    EXPECT_NEAR(geometry.maps.aux.x.At(288, 216), 160 + 128 * (merge ? 0.96 : 0.98), 0.01);
    for (const SourceMap* map : {&geometry.maps.main, &geometry.back_map}) {
      EXPECT_NEAR(map->x.At(304, 228), 160 + 144 * (merge ? 1.04 : 1.02), 0.6);
    }
  }
}

TEST(WorkingGeometry, RefusesACalibrationThatLeavesTheImages) {
  WorkingGeometry geometry;
  const auto build = [&](const CameraSetup& cameras) {
    return BuildWorkingGeometry(cameras, {}, kImage, kImage, geometry);
  };
  EXPECT_EQ(build({}), Status::kInvalidArgument);
  EXPECT_EQ(build(Cameras({.k1 = NAN})), Status::kWrongState);
  EXPECT_EQ(build(Cameras({.tilt = {0, 1.6, 0}})), Status::kWrongState);

  // A margin of half the shorter side is the most.
  CameraSetup cameras = Cameras();
  // Calibration and image have the same size, so a unit of cx is one pixel: 240 / 2 = 120 passes
  // and 121 does not.
  cameras.calibration->aux.cx -= 120;
  EXPECT_OK(build(cameras));
  cameras.calibration->aux.cx -= 1;
  EXPECT_EQ(build(cameras), Status::kWrongState);
}

TEST(StillEngine, IsDestroyedWholeAndOnce) {
  EXPECT_EQ(StillEngine_Destroy(nullptr), Status::kInvalidArgument);
  StillEngine* engine = nullptr;
  EXPECT_EQ(StillEngine_Destroy(&engine), Status::kInvalidArgument);

  const int64_t live = YorvatTest_LiveAllocations();
  StillEngineOwner owner;
  ASSERT_OK(StillEngine_Create(LUMISET_STILL_CAPTURE, owner));
  // The owner must let go first, or its destructor would destroy the engine a second time.
  engine = owner.release();
  EXPECT_OK(StillEngine_Destroy(&engine));
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(YorvatTest_LiveAllocations(), live);
}

TEST(StillEngine, KeepsItsSettingsInRange) {
  StillEngineOwner engine;
  EXPECT_EQ(StillEngine_Create(3, engine), Status::kInvalidArgument);
  ASSERT_OK(StillEngine_Create(LUMISET_STILL_RENDER, engine));
  StillEngine_SetRenderParams(*engine, 9, 300);
  // Negative values must leave the earlier, clamped settings alone, so this call has to come
  // second.
  StillEngine_SetRenderParams(*engine, -1, -1);
  EXPECT_EQ(engine->render.highlight_spread, 5);
  EXPECT_EQ(engine->render.highlight_gain, 255);
  EXPECT_OK(StillEngine_SetStrength(*engine, 2.5f));
  // NaN fails every ordered comparison, so a test for "too low or too high" would let it through.
  for (float strength : {0.99f, 2.51f, NAN}) {
    EXPECT_EQ(StillEngine_SetStrength(*engine, strength), Status::kInvalidArgument);
  }
  EXPECT_EQ(engine->render.strength, 2.5f);
}

}  // namespace
}  // namespace lumiset
