// The frame driver, stepped job by job so that nothing depends on timing.

#include <thread>
#include <vector>

#include "calibration/blob.h"
#include "cvp/testing.h"
#include "support/checks.h"
#include "support/scene.h"
#include "video/frame_driver.h"
#include "video/frame_images.h"
#include "video/stream_policy.h"

namespace lumiset {
namespace {

TEST(RefreshSchedule, FallsDueOnARequestWhileSettlingAndWhileIdle) {
  const auto due_frames = [](const auto& requested) {
    RefreshSchedule schedule;
    std::vector<int> frames;
    for (int frame = 1; frame <= 105; ++frame) {
      if (schedule.IsDue(requested(frame))) frames.push_back(frame);
    }
    return frames;
  };
  // With no request, 21 frames after the last refresh bring the next: 30 leads to 51 and 81 to
  // 102. Frames 30 and 60 are due in any case while settling, but 90 no longer is.
  EXPECT_EQ(due_frames([](int) { return false; }), (std::vector{21, 30, 51, 60, 81, 102}));
  // A lasting request counts once, at its first frame. The gap at frame 70 makes 71 a new one.
  EXPECT_EQ(due_frames([](int frame) { return frame != 70; }), (std::vector{1, 30, 60, 71}));
}

TEST(StatusHysteresis, ReportsAnOutcomeFromItsThirteenthFrame) {
  StatusHysteresis hysteresis;
  const auto expect_run = [&](int frames, Status status, Status reported) {
    for (int i = 0; i < frames; ++i) EXPECT_EQ(hysteresis.Filter(status), reported) << i;
  };
  expect_run(12, Status::kNoDisparity, Status::kOk);
  // One good frame breaks the run, so the twelve failures after it count from the start again.
  expect_run(1, Status::kOk, Status::kOk);
  expect_run(12, Status::kNoDisparity, Status::kOk);
  // Different failures share one run: this is the thirteenth bad frame, and it is reported as
  // itself. From then on a change of failure shows at once, while the way back to kOk takes
  // thirteen frames too.
  expect_run(1, Status::kNoDepthSpread, Status::kNoDepthSpread);
  expect_run(1, Status::kNoDisparity, Status::kNoDisparity);
  expect_run(12, Status::kOk, Status::kNoDisparity);
  expect_run(1, Status::kOk, Status::kOk);
}

TEST(ImageCopy, CopiesTheRowsOfEachPlaneThatTheFormatsShare) {
  const Size size = {21, 10};
  for (uint32_t format : {TD_COLOR_FMT_NV21, TD_COLOR_FMT_YV12}) {
    const TestImage src = TestImage::Noise(format, size, 1);
    for (int k = 0; k < 3; ++k) {  // and between the rows, where nothing is to be copied from
      const Plane8 plane = PlaneBytes(src, k);
      // This view is as wide as the pitch and so takes in the padding, but it stops before the
      // last row, which has none. A copy of whole pitches would carry this noise into the target's
      // padding.
      FillWithNoise({plane.data, src.pitch[k], plane.height - 1, plane.stride}, 9);
    }
    const TestImage same(format, size), gray(TD_COLOR_FMT_GRAY, size);
    VideoEngine_ImageCopy(same, src);
    EXPECT_TRUE(SameImages(same, src));
    EXPECT_TRUE(same.PaddingIntact()) << "with equal pitches too";
    VideoEngine_ImageCopy(gray, src);
    EXPECT_TRUE(SamePlanes(LumaOf(gray), LumaOf(src)));
    EXPECT_TRUE(gray.PaddingIntact());

    const TestImage luma_only(format, size);
    VideoEngine_ImageCopy(luma_only, gray);
    EXPECT_TRUE(SamePlanes(LumaOf(luma_only), LumaOf(src)));
    // The gray source has no chroma to give, so the target's must still equal that of an untouched
    // image.
    EXPECT_TRUE(SamePlanes(PlaneBytes(luma_only, 1), PlaneBytes(TestImage(format, size), 1)));
  }
}

class Engine : public testing::Test {
 protected:
  // Rendered once and shared by the tests, which read it and don't change it.
  static const Scene& Cards() {
    static const Scene scene = MakeScene({.size = {320, 240}, .disparities = {2, 7, 13}});
    return scene;
  }

  void SetUp() override {
    ASSERT_OK(VideoEngine_Create(kProcessHeap, engine_));
    VideoEngine_SetRotation(*engine_, 0);
    VideoEngine_SetCali(*engine_, CaliBlob_Decode(Cards().Calibration()));
    VideoEngine_SetCameraInfo(*engine_, MakeCameraInfo(Cards().ImageInfo(), 320, 320));
    ASSERT_OK(VideoEngine_SetTemporalWeight(engine_->settings, 1));
  }
  // Runs after a failed assertion as well, so held frames don't carry over into the next test.
  void TearDown() override { CvpTest_HoldFrames(false); }

  Status Process(const ImageDescriptor* aux = &Cards().aux) {
    return VideoEngine_Process(*engine_, Cards().main, aux, out_, params_);
  }
  // One frame, and the job that it starts.
  Status Step(const ImageDescriptor* aux = &Cards().aux) {
    // This status can't tell how the job started here turns out; a later frame collects that.
    const Status status = Process(aux);
    while (engine_->stream && engine_->stream->job.IsRunning()) std::this_thread::yield();
    return status;
  }
  // Runs the first job after a refresh on `aux`, and collects it.
  Status StartOverWith(const ImageDescriptor& aux) {
    VideoEngine_RequestRefresh(*engine_);
    while (engine_->refresh_requested) static_cast<void>(Step(&aux));
    // The refresh flag has cleared by now and the job has ended, so this frame returns its
    // outcome.
    return Step(nullptr);
  }
  bool IsSharp(Card card) const {
    const Rect region = Cards().cards[card];
    // Compares with the same region of the input, as the cards differ in texture. A plain copy
    // passes for each card, so tests of blurring also require another card to be unsharp.
    return DetailIn(LumaOf(out_), region) > 0.7 * DetailIn(LumaOf(Cards().main), region);
  }
  bool IsCopy() const { return SameImages(out_, Cards().main); }

  std::unique_ptr<VideoEngine> engine_;
  TestImage out_{TD_COLOR_FMT_NV21, {320, 240}};
  VideoFrameParams params_ = {CentreOf(Cards().cards[kNearCard]), 100, 1};
};

TEST_F(Engine, NeitherWaitsForARunningJobNorBlursWithoutAMap) {
  EXPECT_EQ(Process(nullptr), Status::kWrongState);
  // The frames below go through Process, since Step would spin for as long as the job is held.
  CvpTest_HoldFrames(true);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_OK(Process());
    EXPECT_TRUE(IsCopy());
  }
  VideoEngine_RequestRefresh(*engine_);
  EXPECT_OK(Process());
  // A request made while a job is running stays pending.
  EXPECT_TRUE(engine_->refresh_requested);
  CvpTest_HoldFrames(false);
  while (engine_->refresh_requested) EXPECT_OK(Step());
  EXPECT_TRUE(IsSharp(kNearCard) && !IsSharp(kFarCard)) << "the held job's map is used";
}

TEST_F(Engine, CollectsOnlyOnRequestAndDropsAStaleMap) {
  EXPECT_OK(Step());
  // The first job has finished, but without a focus request its map is not taken up.
  params_.focus_request = 0;
  EXPECT_OK(Step());
  EXPECT_TRUE(IsCopy());
  params_.focus_request = 1;
  // The map has gone stale in the meantime, so this frame is still a copy. The job it starts
  // supplies the map for the next one.
  EXPECT_OK(Step());
  EXPECT_TRUE(IsCopy());
  EXPECT_OK(Step());
  EXPECT_FALSE(IsCopy());
}

TEST_F(Engine, FollowsTheFocus) {
  ASSERT_OK(StartOverWith(Cards().aux));
  params_.focus = CentreOf(Cards().cards[kFarCard]);
  // No auxiliary image is passed from here on, so the changes come from the focus and level alone,
  // on the map already collected.
  EXPECT_OK(Step(nullptr));
  EXPECT_TRUE(IsSharp(kFarCard) && !IsSharp(kNearCard));

  // Column 320 is one past the last of a 320-pixel row, so the point lies outside the image.
  params_.focus = {320, 10};
  EXPECT_OK(Step(nullptr));
  EXPECT_TRUE(IsCopy()) << "neither a point nor a rectangle";
  // The point is still outside, so the rectangle around the middle card decides the focus.
  VideoEngine_SetFocusRect(*engine_, {20, 10, 130, 200});
  EXPECT_OK(Step(nullptr));
  EXPECT_TRUE(IsSharp(kMiddleCard) && !IsSharp(kFarCard));

  params_.level = 0;
  EXPECT_OK(Step(nullptr));
  EXPECT_TRUE(IsCopy());
}

TEST_F(Engine, ReportsWhatIsWrongWithTheDepthAndRecovers) {
  ASSERT_OK(StartOverWith(Cards().aux));
  const TestImage covered(TD_COLOR_FMT_GRAY, {320, 240});
  FillPlane(LumaOf(covered), 20);
  // An even gray image offers nothing to match. Unlike the failed session further down, this
  // outcome also discards the map, hence the copy.
  EXPECT_EQ(StartOverWith(covered), Status::kNoDisparity);
  EXPECT_TRUE(IsCopy());
  params_.focus_request = 0;
  EXPECT_EQ(Step(), Status::kNoDisparity) << "while frozen";
  params_.focus_request = 1;

  EXPECT_OK(StartOverWith(Cards().aux));
  // Makes a single session creation fail, so the last refresh of the test can succeed again.
  CvpTest_Fail(CvpStep::kCreateSession, 1);
  EXPECT_EQ(StartOverWith(Cards().aux), Status::kRectificationFailed);
  EXPECT_FALSE(IsCopy()) << "the previous map stays in use";
  EXPECT_OK(StartOverWith(Cards().aux));
}

TEST_F(Engine, ReportsASceneWithoutDepth) {
  // The cards keep their texture and can be matched, but with one disparity for all there is no
  // spread, which is reported apart from kNoDisparity.
  const Scene wall = MakeScene({.size = {320, 240}, .disparities = {5, 5, 5}});
  EXPECT_EQ(StartOverWith(wall.aux), Status::kNoDepthSpread);
}

}  // namespace
}  // namespace lumiset
