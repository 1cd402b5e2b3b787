// Every exported flow, with one allocation, thread or platform call failing in each run. A call
// must then report the failure or give the right result, the handle must go on working, and nothing
// may leak.

#include <opencv2/core/utility.hpp>

#include <cstdlib>

#include "cvp/testing.h"
#include "fault_injection.h"
#include "support/checks.h"
#include "support/clients.h"

namespace lumiset {
namespace {

constexpr Size kSize = {320, 240};
constexpr int kIntensity = 80;

// Long runs are strided through; LUMISET_EVERY_FAULT=1 leaves out none. Under the thread
// sanitizer, which is here for the races of a failing flow and runs each flow many times slower,
// the stride grows faster: the other builds try every failure that this one leaves out.
#if defined(__SANITIZE_THREAD__)
constexpr int kDenseRuns = 4;
#else
constexpr int kDenseRuns = 40;
#endif

int64_t NextFault(int64_t nth) {
  return nth + 1 + (std::getenv("LUMISET_EVERY_FAULT") ? 0 : nth / kDenseRuns);
}

// Runs `flow` with its first request failing, then its second, and so on until it makes no more.
template <typename Flow>
void FailEachInTurn(Resource resource, const Flow& flow) {
  cv::setNumThreads(0);  // what OpenCV's workers do without memory is not ours to test
  flow();                // OpenCV sets itself up, for good
  int64_t nth = 1;
  for (bool failed = true; failed; nth = NextFault(nth)) {
    const int64_t live = LiveAllocations();
    FailRequest(resource, nth);
    flow();
    failed = !IsFailurePending(resource);
    FailRequest(resource, 0);
    ASSERT_FALSE(testing::Test::HasFailure()) << "request " << nth;
    ASSERT_EQ(LiveAllocations(), live) << "request " << nth;
    ASSERT_EQ(CvpTest_LiveObjects(), 0) << "request " << nth;
  }
  EXPECT_GT(nth, 2) << "nothing was made to fail";
}

// Only one request fails, so a call that reports it must succeed when it is repeated.
#define ASSERT_OK_AT_LATEST_ON_RETRY(call) ASSERT_TRUE((call) == LUMISET_OK || (call) == LUMISET_OK)

class Faults : public testing::TestWithParam<Resource> {};

TEST_P(Faults, CaptureAndRender) {
  constexpr int kRotation = 90;
  const Scene scene = MakeScene({.size = kSize, .disparities = {3, 9, 16}, .rotation = kRotation});
  const Point focus = CentreOf(scene.cards[kNearCard]);
  const std::vector<uint8_t> expected_container = CaptureContainer(scene, kRotation);
  const TestImage expected(TD_COLOR_FMT_NV21, SizeOf(scene.main));
  const TestImage out(TD_COLOR_FMT_NV21, SizeOf(scene.main));
  StillClient gallery;
  ASSERT_EQ(gallery.Init(LUMISET_STILL_RENDER), LUMISET_OK);
  ASSERT_EQ(gallery.Render(expected_container, scene.main, focus, kIntensity, expected),
            LUMISET_OK);

  std::vector<uint8_t> container = expected_container;
  FailEachInTurn(GetParam(), [&] {
    std::fill(container.begin(), container.end(), 0);
    FillPlane(LumaOf(out), 0);
    StillClient camera;
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Init());
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Calibrate(scene));
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Capture(scene, kRotation, /*find_faces=*/true));
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Fetch(container));
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Render(container, scene.main, focus, kIntensity, out));
    EXPECT_TRUE(container == expected_container);
    EXPECT_TRUE(SameImages(out, expected));
  });
}

TEST_P(Faults, FlipAndRefocusAStoredPhotograph) {
  const Scene scene = MakeScene({.size = kSize, .disparities = {3, 9, 16}});
  const std::vector<uint8_t> stored = CaptureContainer(scene);
  const TestImage src = TestImage::Noise(TD_COLOR_FMT_BGR24, kSize, 1);
  std::vector<uint8_t> container = stored;
  const auto edit = [&](const ImageDescriptor& out) {
    container = stored;
    StillClient gallery;
    ASSERT_OK_AT_LATEST_ON_RETRY(gallery.Init(LUMISET_STILL_RENDER));
    ASSERT_OK_AT_LATEST_ON_RETRY(QNR_TASO_FlipDisparityData_T(
        gallery.handle, container.data(), static_cast<int32_t>(container.size()), 1));
    for (const int intensity : {30, 100}) {
      ASSERT_OK_AT_LATEST_ON_RETRY(
          gallery.Render(container, src, {intensity, 120}, intensity, out));
    }
  };
  const TestImage expected(TD_COLOR_FMT_RGB24, kSize);
  const TestImage out(TD_COLOR_FMT_RGB24, kSize);
  edit(expected);
  FailEachInTurn(GetParam(), [&] {
    FillPlane(PlaneBytes(out, 0), 0);
    edit(out);
    EXPECT_TRUE(SameImages(out, expected));
  });
}

class Stream {
 public:
  // A fresh stream must come to show a sharp subject on a soft background.
  void ExpectToRecover() const {
    VideoClient camera;
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Init());
    ASSERT_OK_AT_LATEST_ON_RETRY(camera.Calibrate(scene_));
    ASSERT_TRUE(camera.PlayUntilBlurred(scene_, out_));
    EXPECT_GT(DetailKept(kNearCard), 2 * DetailKept(kFarCard));
  }

 private:
  double DetailKept(Card card) const {
    return DetailIn(LumaOf(out_), scene_.cards[card]) /
           DetailIn(LumaOf(scene_.main), scene_.cards[card]);
  }

  Scene scene_ = MakeScene({.size = kSize, .disparities = {1, 5, 9}});
  TestImage out_{TD_COLOR_FMT_NV21, kSize};
};

TEST_P(Faults, Video) {
  const Stream stream;
  FailEachInTurn(GetParam(), [&] { stream.ExpectToRecover(); });
}

INSTANTIATE_TEST_SUITE_P(, Faults, testing::Values(Resource::kMemory, Resource::kThread),
                         [](const auto& test) { return test.index == 0 ? "Memory" : "Thread"; });

TEST(VisionProcessorFaults, AStreamRecoversFromEach) {
  const Stream stream;
  for (int step = 0; step <= static_cast<int>(CvpStep::kCompleteFrame); ++step) {
    for (const int nth : {1, 2, 3, 4}) {
      CvpTest_Fail(static_cast<CvpStep>(step), nth);
      stream.ExpectToRecover();
      CvpTest_Fail(static_cast<CvpStep>(step), 0);
      ASSERT_EQ(CvpTest_LiveObjects(), 0) << "step " << step << ", call " << nth;
    }
  }
}

TEST(RunningStream, AllocatesNothingOnTheCallersThread) {
  const Scene scene = MakeScene({.size = kSize, .disparities = {1, 5, 9}});
  const TestImage out(TD_COLOR_FMT_NV21, kSize);
  VideoClient camera;
  ASSERT_EQ(camera.Init(), LUMISET_OK);
  ASSERT_EQ(camera.Calibrate(scene), LUMISET_OK);
  ASSERT_TRUE(camera.PlayUntilBlurred(scene, out));
  const int64_t before = AllocationsOfThisThread();
  for (int frame = 0; frame < 100; ++frame) {
    ASSERT_TRUE(camera.PlayUntilBlurred(scene, out));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(AllocationsOfThisThread(), before);
}

}  // namespace
}  // namespace lumiset
