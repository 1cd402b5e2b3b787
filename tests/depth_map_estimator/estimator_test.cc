// The estimator as the video engine uses it, on the synthetic scene.

#include <thread>

#include "base/mat_plane.h"
#include "calibration/blob.h"
#include "cvp/testing.h"
#include "depth_map_estimator/compute.h"
#include "depth_map_estimator/context.h"
#include "depth_map_estimator/image_process/resize.h"
#include "depth_map_estimator/rectification/check.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

using enum EstimateStatus;

// Steps of 5 between the disparities give the even spacing that ExpectTheCards measures; the
// nearer scene further down raises all three by 6.
constexpr SceneOptions kOptions = {.size = {400, 300}, .disparities = {2, 7, 12}};

// Built on first use and shared by the tests, so its pixels must stay as they are. Const does not
// protect them, since FillPlane writes through a const Scene; a test that alters pixels makes a
// scene of its own.
const Scene& PlainScene() {
  static const Scene scene = MakeScene(kOptions);
  return scene;
}

// Null if memory runs out.
EstimatorOwner EstimatorFor(const Scene& scene, int rotation = 0,
                            EstimatorMode mode = EstimatorMode::kPreview) {
  const CaliRecord record = CaliBlob_Decode(scene.Calibration());
  EstimatorOwner estimator(
      DepthMapEstimator_Create(kProcessHeap, SizeOf(scene.main), SizeOf(scene.aux), mode, &record));
  // An early return drops the owner and with it whatever was created, which the out-of-memory test
  // relies on when it counts live allocations.
  if (!estimator) return nullptr;
  DepthMapEstimator_SetRotation(*estimator, rotation);
  const CameraInfoRecord info =
      MakeCameraInfo(scene.ImageInfo(), scene.main.width, scene.aux.width);
  if (DepthMapEstimator_SetImageInfo(*estimator, info) != Status::kOk) return nullptr;
  return estimator;
}

EstimateStatus Compute(const EstimatorOwner& estimator, const Scene& scene, uint32_t flags = 0) {
  return DepthMapEstimator_Compute(*estimator, scene.main, scene.aux, flags);
}

// A view into the estimator's own result, so a later call can change what it shows. Tests that
// compare maps across calls take a CopyOf first.
ConstPlane8 MapOf(const EstimatorOwner& estimator) {
  return LumaOf(DepthMapEstimator_GetResultImage(*estimator));
}

// Waits without a time limit, so frames held by CvpTest_HoldFrames must be released before. The
// finished job's map is not shown yet: it takes another Compute to collect it.
void AwaitMatcher(const EstimatorOwner& estimator) {
  while (estimator->matcher.IsBusy()) std::this_thread::yield();
}

// The cards lie equally far apart in disparity, and so must their levels.
void ExpectTheCards(const EstimatorOwner& estimator, const Scene& scene) {
  const ConstPlane8 map = MapOf(estimator);
  const auto level = [&](Card card) {
    // The card rectangles are in pixels of the main image, while the map may have another size.
    return MeanIn(map, ScaleRect(scene.cards[card], SizeOf(scene.main), map.size()));
  };
  // Levels rise with distance. With the near card at 40 and the far one at 80, half is 20, and the
  // middle card must lie within 6 of 60. Demanding more than 12 first also rules out a reversed
  // order, which would make half negative.
  const double half = (level(kFarCard) - level(kNearCard)) / 2;
  EXPECT_GT(half, 12);
  EXPECT_NEAR(level(kMiddleCard) - level(kNearCard), half, 0.3 * half);
  EXPECT_TRUE(DepthMapEstimator_HasDepthSpread(*estimator));
}

TEST(Estimator, OrdersTheCardsAtEveryRotationThroughAMisalignedModule) {
  for (int rotation = 0; rotation < 4; ++rotation) {
    SCOPED_TRACE(rotation);
    SceneOptions options = kOptions;
    // The scene takes its rotation in degrees, the estimator in quarter turns.
    options.rotation = 90 * rotation;
    options.aux = {1.25, 0.97, 0.03, {0.008, -0.006, 0.01}, {0.008, 0.008, 0.005}, 1.1};
    const Scene scene = MakeScene(options);
    const EstimatorOwner estimator = EstimatorFor(scene, rotation);
    ASSERT_EQ(Compute(estimator, scene), kOk);
    ExpectTheCards(estimator, scene);
  }
}

TEST(Estimator, RectifiesOnceForAPreviewAndAlwaysForACapture) {
  for (EstimatorMode mode : {EstimatorMode::kPreview, EstimatorMode::kCapture}) {
    const EstimatorOwner estimator = EstimatorFor(PlainScene(), 0, mode);
    ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
    ExpectTheCards(estimator, PlainScene());
    Scene blank = MakeScene(kOptions);
    FillPlane(LumaOf(blank.main), 128);
    // Only a capture has to rectify the blank image, and fails at it. The preview goes on with the
    // rectification of its first call.
    EXPECT_EQ(Compute(estimator, blank), mode == EstimatorMode::kPreview ? kOk : kNotRectified);
  }
}

TEST(Estimator, KeepsItsBestRectificationOverAResetUntilThatHasAged) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  const auto first = TestPlane8::CopyOf(MapOf(estimator));
  const int first_max = DepthMapEstimator_GetMaxDisparity(*estimator);

  DepthMapEstimator_Reset(*estimator);
  EXPECT_FALSE(DepthMapEstimator_HasDepthSpread(*estimator));
  // Nothing of the old maps is left to be mistaken for a new one.
  EXPECT_EQ(MeanIn(estimator->planes.job_map, Rect::Of(estimator->matching_size)), 0);
  EXPECT_EQ(estimator->planes.last_map.At(2, 0), kUnknownLevel);
  const ConstPlane8 reset = MapOf(estimator);
  EXPECT_TRUE(
      SamePlanes(reset, TestPlane8::Of(reset.size(), [](int, int) { return kUnknownLevel; })));
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  // The same pair after a reset must give the same map to the last level, not just a similar one.
  EXPECT_TRUE(SamePlanes(MapOf(estimator), first));

  const Scene nearer = MakeScene({.size = kOptions.size, .disparities = {8, 13, 18}});
  // A residual of 0 makes the kept rectification as good as can be, so the new scene cannot
  // replace it by a better fit, only by its age.
  estimator->best_rectification.residual = 0;
  // After the first reset the old range still stands although the cards have moved; after the
  // second the kept one has aged, and the maximum follows the disparities up by 6.
  for (int expected_max : {first_max, first_max + 6}) {
    DepthMapEstimator_Reset(*estimator);
    ASSERT_EQ(Compute(estimator, nearer), kOk);
    EXPECT_NEAR(DepthMapEstimator_GetMaxDisparity(*estimator), expected_max, 2);
  }
}

TEST(Estimator, MovesTheLastMapWithTheSceneWhileTheMatcherIsBusy) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  const auto first = TestPlane8::CopyOf(MapOf(estimator));

  // Holds the job of the first panned frame unfinished, so the calls after it have only the old
  // map to move.
  CvpTest_HoldFrames(true);
  SceneOptions options = kOptions;
  for (int frame = 1; frame <= 4; ++frame) {
    options.pan = {3 * frame, 2 * frame};
    EXPECT_EQ(Compute(estimator, MakeScene(options)), kOk);
  }
  EXPECT_TRUE(estimator->matcher.IsBusy());
  CvpTest_HoldFrames(false);

  // Compares the present map with the first one read at an offset. The final pan is (12, 8), so
  // the margin of 20 keeps the reads inside: x reaches 379 + 12 = 391 of 400, y 279 + 8 = 287 of
  // 300.
  const auto mismatch = [&](Point by) {
    int sum = 0;
    for (int y = 20; y < 280; ++y) {
      for (int x = 20; x < 380; ++x)
        sum += std::abs(MapOf(estimator).At(x, y) - first.At(x + by.x, y + by.y));
    }
    return sum;
  };
  EXPECT_LT(4 * mismatch(options.pan), mismatch({}));

  // The job saw the first of those frames; its map, too, is moved to the present one.
  AwaitMatcher(estimator);
  // The options still hold the last pan, (12, 8), while the job saw (3, 2), so its map has to be
  // moved by the remaining (9, 6).
  EXPECT_EQ(Compute(estimator, MakeScene(options)), kOk);
  EXPECT_LT(2 * mismatch(options.pan), mismatch({}));
}

TEST(Estimator, ReportsACoveredLensUntilItSeesAClearlyTexturedPair) {
  const Scene covered = MakeScene(kOptions), vivid = MakeScene(kOptions);
  FillPlane(LumaOf(covered.aux), 20);
  for (Plane8 luma : {LumaOf(vivid.main), LumaOf(vivid.aux)}) {
    // Doubles the contrast about 128, in place: 100 becomes 72 and 150 becomes 172, while 60 would
    // give -8 and is cut to 0.
    MatOf(luma).convertTo(MatOf(luma), -1, 2, -128);
  }
  const EstimatorOwner estimator = EstimatorFor(vivid);
  // With no rectification yet, the call itself must look at the pair, so the covered lens is
  // reported at once.
  EXPECT_EQ(Compute(estimator, covered), kFlatScene);
  ASSERT_EQ(Compute(estimator, vivid), kOk);

  // Now it is the matcher that notices, and each call reports on the pair before its own.
  EXPECT_EQ(Compute(estimator, covered), kOk);
  // The first two calls report on the covered pair. The third reports on the plain scene, which
  // has texture but not enough to lift the warning; only the vivid pair does that, one call later.
  for (const Scene* scene : {&covered, &PlainScene(), &vivid}) {
    AwaitMatcher(estimator);
    EXPECT_EQ(Compute(estimator, *scene), kFlatScene);
  }
  AwaitMatcher(estimator);
  EXPECT_EQ(Compute(estimator, vivid), kOk);
  ExpectTheCards(estimator, vivid);
}

TEST(Estimator, NeverShowsTheMapOfAFailedJob) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  CvpTest_Fail(CvpStep::kCompleteFrame, 1);
  // There is no earlier map to fall back on, so the failure shows in the status; below, with a map
  // at hand, the call still returns kOk.
  EXPECT_EQ(Compute(estimator, PlainScene()), kNotRectified);
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  const auto first = TestPlane8::CopyOf(MapOf(estimator));

  // Were the failed job collected, the old map would be taken for that of the panned frame.
  SceneOptions panned = kOptions;
  panned.pan = {4, 0};
  CvpTest_Fail(CvpStep::kCompleteFrame, 1);
  EXPECT_EQ(Compute(estimator, MakeScene(panned)), kOk);
  AwaitMatcher(estimator);
  EXPECT_EQ(Compute(estimator, PlainScene()), kOk);
  // The last map and the present frame both belong to the unpanned scene. Had the failed job been
  // collected, the pan of 4 would stand between them.
  EXPECT_NEAR(estimator->motion.now.x - estimator->motion.of_last_map.x, 0, 0.5);
  ExpectTheCards(estimator, PlainScene());
}

TEST(Estimator, HonoursItsFlags) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  EXPECT_EQ(Compute(estimator, PlainScene(), kComputeSkipWarp), kNotRectified);
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  const DepthMapResult& copy = DepthMapEstimator_GetResultMap(*estimator, ResultKind::k16Bit);
  const size_t last = copy.size.Area() - 1;
  // The 16-bit copy holds the levels unscaled. One index serves both only because neither has
  // padding between its rows.
  EXPECT_EQ(copy.map16[last], MapOf(estimator).data[last]);

  // The same flag failed above for want of a rectification; now there is one, and the call
  // succeeds but leaves the levels unknown.
  EXPECT_EQ(Compute(estimator, PlainScene(), kComputeSkipWarp), kOk);
  EXPECT_EQ(MeanIn(MapOf(estimator), {2, 0, 400, 300}), kUnknownLevel);
  EXPECT_EQ(Compute(estimator, PlainScene(), kComputeFixedRange), kNotRectified);
  EXPECT_EQ(DepthMapEstimator_GetMinDisparity(*estimator), -30);
  EXPECT_EQ(DepthMapEstimator_GetLevelStep(*estimator), 2);
  // The fixed range must not stick: a call without flags finds its own way back.
  EXPECT_EQ(Compute(estimator, PlainScene()), kOk);
}

// The software matcher is not yet at hand, so these variants only reuse the hardware's first map.
TEST(Estimator, ResizesTheMovedMapIntoTheResultAtFullSize) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  ASSERT_EQ(DepthMapEstimator_ComputeFullSize(*estimator, PlainScene().main, PlainScene().aux, 0),
            kOk);
  const ConstPlane8 shifted = estimator->planes.shifted_map;
  // With equal sizes the resize would change nothing, and the comparison below would prove little.
  ASSERT_NE(shifted.size(), MapOf(estimator).size());
  TestPlane8 expected(MapOf(estimator).size());
  ASSERT_OK(Resize_BilinearPlane(kProcessHeap, shifted, expected));
  EXPECT_TRUE(SamePlanes(MapOf(estimator), expected));
}

TEST(Estimator, KeepsThePairForACallerThatRectifiesApart) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  const Scene& scene = PlainScene();
  EXPECT_FALSE(DepthMapEstimator_Rerectify(*estimator));
  // Storing the pair does not use up the request: until Rerectify runs, each call stores again.
  for (int call = 0; call < 2; ++call) {
    ASSERT_EQ(DepthMapEstimator_ComputePrepared(*estimator, scene.main, scene.aux, 0),
              kStoredForRectify);
  }
  TestPlane8 main_gray(estimator->working_size);
  Remap_ToGray(scene.main, main_gray, ViewOf(estimator->work_maps.main));
  EXPECT_TRUE(SamePlanes(estimator->planes.stored_main, main_gray));

  ASSERT_TRUE(DepthMapEstimator_Rerectify(*estimator));
  EXPECT_FALSE(estimator->need_rectify);
  const DisparityRange narrowed = estimator->rectification.range;
  // A span of 15 passes, one of 16 does not.
  EXPECT_EQ((narrowed.Span() + 1) % 4, 0);

  // Compute widens the same measured range instead.
  const EstimatorOwner computing = EstimatorFor(scene);
  ASSERT_EQ(Compute(computing, scene), kOk);
  const DisparityRange widened = computing->rectification.range;
  EXPECT_GT(narrowed.min, widened.min);
  EXPECT_LE(narrowed.max, widened.max);
  // Once rectified, the call goes on to matching instead of storing the pair.
  EXPECT_NE(DepthMapEstimator_ComputePrepared(*estimator, scene.main, scene.aux, 0),
            kStoredForRectify);
}

TEST(Estimator, RewritesItsColourImagesAsNv21) {
  const EstimatorOwner estimator = EstimatorFor(PlainScene());
  const Plane<Pixel3> colour = estimator->planes.main_color;
  for (int y : colour.Rows()) {
    for (int x = 0; x < colour.width; ++x) {
      // Each channel gets a pattern of its own, so a mix-up shows in the values below; the casts
      // wrap at 256.
      colour.At(
          x, y) = {{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y)}};
    }
  }
  const ImageDescriptor& nv21 = DepthMapEstimator_MainColorToNV21(*estimator);
  ASSERT_EQ(nv21.format, TD_COLOR_FMT_NV21);
  EXPECT_EQ(LumaOf(nv21).At(7, 5), 7);
  EXPECT_EQ(LumaOf(nv21).At(colour.width - 1, colour.height - 1), uint8_t(colour.width - 1));
  const ChromaPair pair = ChromaOf(nv21).At(3, 2);  // from pixel (6, 4): V then U
  EXPECT_EQ(pair.first, 10);
  EXPECT_EQ(pair.second, 4);
  EXPECT_EQ(DepthMapEstimator_MainColorToNV21(*estimator).plane[1], nv21.plane[1]);

  // An image in some other format is handed back unconverted.
  estimator->aux_color.format = TD_COLOR_FMT_BGR24;
  EXPECT_EQ(DepthMapEstimator_AuxColorToNV21(*estimator).format, TD_COLOR_FMT_BGR24);
  ASSERT_EQ(Compute(estimator, PlainScene()), kOk);
  // Compute writes its colour images anew, so it must also restore the descriptors that the
  // conversion and this test have changed.
  EXPECT_EQ(estimator->aux_color.format, TD_COLOR_FMT_YUV24);
  EXPECT_EQ(estimator->main_color.pitch[0], 3 * colour.width);
}

TEST(Estimator, RefusesWhatItCannotWorkWith) {
  const auto create = [](Size size, EstimatorMode mode = EstimatorMode::kPreview) {
    return EstimatorOwner(DepthMapEstimator_Create(kProcessHeap, size, size, mode, nullptr));
  };
  // Sides from 9 to 16000 are accepted, as the loop below shows; these lie just outside.
  EXPECT_FALSE(create({8, 100}));
  EXPECT_FALSE(create({100, 16001}));
  EXPECT_FALSE(create({100, 100}, EstimatorMode{2}));

  for (Size size : {Size{9, 9}, {16000, 9}, {9, 16000}, {127, 200}, {131, 9}}) {
    for (EstimatorMode mode : {EstimatorMode::kPreview, EstimatorMode::kCapture}) {
      const EstimatorOwner estimator = create(size, mode);
      const auto frame = TestImage::Noise(TD_COLOR_FMT_NV21, size, 1);
      // Unrelated noise gives nothing to match, but at the extreme sizes it must still end in a
      // plain refusal.
      EXPECT_EQ(DepthMapEstimator_Compute(*estimator, frame, frame, 0), kNotRectified);
      DepthMapEstimator_SetRotation(*estimator, 1);
      ASSERT_OK(DepthMapEstimator_SetImageInfo(*estimator, {size, 1, size, 1}));
      EXPECT_EQ(DepthMapEstimator_Compute(*estimator, frame, frame, 0), kNotRectified);
      DepthMapEstimator_Reset(*estimator);
      const TestImage gray(TD_COLOR_FMT_GRAY, size);
      EXPECT_EQ(DepthMapEstimator_Compute(*estimator, frame, gray, 0), kBadArgument);
    }
  }
}

// At every third allocation, to keep the test short; the stages' own tests fail each of theirs.
TEST(Estimator, RecoversFromLackOfMemoryAndLeaksNothing) {
  // Fetched before the count and before a failure is armed, so that building the shared scene
  // disturbs neither.
  const Scene& scene = PlainScene();
  const int64_t live = YorvatTest_LiveAllocations();
  for (int nth = 1, failed = true; failed; nth += 3) {
    SCOPED_TRACE(nth);
    YorvatTest_FailAllocation(nth);
    EstimatorOwner estimator = EstimatorFor(scene);
    const EstimateStatus status = estimator ? Compute(estimator, scene) : kOutOfMemory;
    // A failure still pending means that the run finished with fewer than nth allocations, which
    // ends the loop. It must be asked before the next line disarms it.
    failed = !YorvatTest_FailurePending();
    YorvatTest_FailAllocation(0);
    EXPECT_EQ(status != kOk, failed);
    // True for nth 4, 16, 28 and so on: the same estimator must work once memory is back.
    if (estimator && nth % 4 == 0) {
      EXPECT_EQ(Compute(estimator, scene), kOk);
    }
    // Freed by hand, since the counts below are taken while the owner is still in scope.
    estimator.reset();
    ASSERT_EQ(YorvatTest_LiveAllocations(), live);
    ASSERT_EQ(CvpTest_LiveObjects(), 0);
  }
}

}  // namespace
}  // namespace lumiset
