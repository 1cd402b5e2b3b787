// Whole streams through the exported functions. Waiting decides only how long a test takes.

#include <thread>
#include <vector>

#include "cvp/testing.h"
#include "support/checks.h"
#include "support/clients.h"

namespace lumiset {
namespace {

using namespace std::chrono_literals;

SceneOptions Small(int rotation = 0) {
  return {.size = {320, 240}, .disparities = {2, 7, 13}, .rotation = rotation};
}

// A client with its scene and output image, initialised and calibrated by the constructor. The
// handle comes from VideoClient, so a test can also call the exported functions on it directly.
class Stream : public VideoClient {
 public:
  explicit Stream(const SceneOptions& options)
      : scene(MakeScene(options)), out(TD_COLOR_FMT_NV21, SizeOf(scene.main), 6) {
    EXPECT_EQ(Init(), LUMISET_OK);
    EXPECT_EQ(Calibrate(scene, options.rotation), LUMISET_OK);
  }

  // When this returns true, out holds a blurred frame, which DetailKept needs for its measurement.
  bool Blurs() const { return PlayUntilBlurred(scene, out); }
  // About 1 means that the card is untouched, and a value near 0 that its detail is blurred away.
  double DetailKept(Card card) const {
    return DetailIn(LumaOf(out), scene.cards[card]) /
           DetailIn(LumaOf(scene.main), scene.cards[card]);
  }

  // Has to be declared before out, whose size is taken from scene.main during construction.
  Scene scene;
  TestImage out;
};

TEST(VideoStream, KeepsTheSubjectSharpAtEveryRotation) {
  for (int rotation : {0, 90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const Stream stream(Small(rotation));
    ASSERT_TRUE(stream.Blurs());
    EXPECT_GT(stream.DetailKept(kNearCard), 0.9);
    EXPECT_LT(stream.DetailKept(kFarCard), 0.2);
    EXPECT_TRUE(stream.out.PaddingIntact());
  }
}

TEST(VideoStream, CopesWithARealModuleAndARectangle) {
  const Stream stream({.size = {800, 600},
                       .aux = {.size_factor = 0.75,
                               .zoom = 0.9,
                               .k1 = 0.03,
                               .tilt = {0.01, -0.005, 0.008},
                               .drift = {0.004, 0, 0.003},
                               .gamma = 1.2}});
  // Focusing on the far card swaps the roles: it must now stay sharp while the near card is
  // blurred.
  const Rect far = stream.scene.cards[kFarCard];
  const FocusRect rect = {far.left, far.top, far.right, far.bottom};
  QNR_TAMO_SetFocusRect_T(stream.handle, &rect);
  ASSERT_TRUE(stream.Blurs());
  EXPECT_GT(stream.DetailKept(kFarCard), 0.8);
  EXPECT_LT(stream.DetailKept(kNearCard), 0.3);
}

TEST(VideoStream, PassesFramesOnWhileALensIsCovered) {
  Stream stream(Small());
  // The view is saved before it is painted over, so that the lens can be uncovered later on the
  // same stream.
  const TestPlane8 view = TestPlane8::CopyOf(LumaOf(stream.scene.aux));
  FillPlane(LumaOf(stream.scene.aux), 20);
  int32_t status = LUMISET_OK;
  // Stops at the first failure. The comparison inside also covers that failing frame, so the main
  // image must come through with either status.
  for (int frame = 0; status == LUMISET_OK && frame < 50000; ++frame) {
    status = stream.Process(stream.scene, stream.out);
    ASSERT_TRUE(SameImages(stream.out, stream.scene.main));
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(status, LUMISET_NO_DISPARITY);
  CopyPlane(view, LumaOf(stream.scene.aux));
  EXPECT_TRUE(stream.Blurs());
}

TEST(VideoStream, LeavesAFrameInPlaceAloneWhileItReportsAFailure) {
  Stream stream(Small());
  ASSERT_TRUE(stream.Blurs());
  const Point focus = CentreOf(stream.scene.cards[kNearCard]);
  const TestImage glare(TD_COLOR_FMT_GRAY, Small().size);
  int32_t status = LUMISET_OK;
  for (int frame = 0; status == LUMISET_OK && frame < 50000; ++frame) {
    // Processing is in place, so the frame has to be restored each time or the next call would
    // start from the last result.
    ASSERT_OK(ImageCopy(stream.out, stream.scene.main));
    // The fourth number is 0 on the first frame only. That asks for a new focus, so the estimate
    // made from the good view is dropped.
    const VideoProcessParam param = {focus.x, focus.y, 100, frame > 0};
    status = QNR_TAMO_Process_T(stream.handle, &stream.out, &glare, &stream.out, &param);
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(status, LUMISET_RECTIFICATION_FAILED);
  EXPECT_TRUE(SameImages(stream.out, stream.scene.main));
}

// The auxiliary camera sees a flat field until failures are reported, then the scene again. A new
// focus request makes the estimate start over from the flat field.
TEST(VideoStream, BlursInPlaceEveryFrameItReportsAsASuccess) {
  Stream stream(Small());
  ASSERT_TRUE(stream.Blurs());
  const Point focus = CentreOf(stream.scene.cards[kNearCard]);
  const TestImage flat(TD_COLOR_FMT_GRAY, Small().size);
  FillPlane(LumaOf(flat), 128);
  int failures = 0, successes_after = 0;
  for (int frame = 0; successes_after < 40 && frame < 50000; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_OK(ImageCopy(stream.out, stream.scene.main));
    // The flat field is fed until 20 failures have been counted, and the real view from then on.
    const ImageDescriptor& aux = failures < 20 ? flat : stream.scene.aux;
    const VideoProcessParam param = {focus.x, focus.y, 100, frame > 0};
    const int32_t status =
        QNR_TAMO_Process_T(stream.handle, &stream.out, &aux, &stream.out, &param);
    // Holds in both directions on each frame: a failure leaves the pixels alone, and a success
    // must have changed them. An unblurred frame reported as a success would fail here.
    ASSERT_EQ(SameImages(stream.out, stream.scene.main), status != LUMISET_OK);
    failures += status != LUMISET_OK;
    // Successes count only once a failure has been seen, so those at the start do not end the loop
    // early.
    successes_after += failures > 0 && status == LUMISET_OK;
    std::this_thread::sleep_for(2ms);
  }
  EXPECT_EQ(successes_after, 40);
}

TEST(VideoStream, EndsWhileTheHardwareIsBusy) {
  const int64_t live = YorvatTest_LiveAllocations();
  for (bool after_first_map : {false, true}) {
    Stream stream(Small());
    // The first pass does not wait, so the stream is closed before any map was seen. The second
    // waits for a blurred frame first.
    ASSERT_TRUE(!after_first_map || stream.Blurs());
    CvpTest_HoldFrames(true);
    for (int frame = 0; CvpTest_HeldFrames() == 0 && frame < 50000; ++frame) {
      stream.Process(stream.scene, stream.out);
      std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(CvpTest_HeldFrames(), 1);
    // Uninit runs on a thread of its own because it may have to wait for the held frame, which
    // this thread releases afterwards.
    std::thread closer([&] { EXPECT_EQ(QNR_TAMO_Uninit_T(&stream.handle), LUMISET_OK); });
    std::this_thread::sleep_for(10ms);
    // Set before the release, so that it already applies when the held frame completes. The count
    // is 0 in the first pass and 1 in the second, where the completion fails.
    CvpTest_Fail(CvpStep::kCompleteFrame, after_first_map);
    CvpTest_HoldFrames(false);
    closer.join();
    CvpTest_Fail(CvpStep::kCompleteFrame, 0);
    // The Stream object is still alive here, so Uninit alone must have given everything back.
    EXPECT_EQ(CvpTest_LiveObjects(), 0);
    EXPECT_EQ(YorvatTest_LiveAllocations(), live);
  }
}

// A face's body is pulled to its depth over the whole map, so the faces here are small enough for
// their bodies to stay on the near card.
TEST(VideoStream, RunsBesideOthersThroughRefreshes) {
  const int64_t live = YorvatTest_LiveAllocations();
  std::vector<std::thread> threads;
  for (int k = 0; k < 3; ++k) {
    threads.emplace_back([k] {
      // The streams differ in rotation (0, 90 and 180 degrees) and in width (320, 352 and 384), so
      // state shared between them would be likely to show.
      SceneOptions options = Small(90 * k);
      options.size.width += 32 * k;
      Stream stream(options);
      ASSERT_TRUE(stream.Blurs());
      const Point focus = CentreOf(stream.scene.cards[kNearCard]);
      FaceRect face = {focus.x - 10, focus.y - 10, focus.x + 10, focus.y + 10};
      // Turns against the scene's rotation: 0, 270 and 180 degrees for the three threads.
      uint32_t angle = (360 - 90 * k) % 360;
      const auto process = [&](uint64_t request, int faces) {
        const VideoProcessParam param = {focus.x, focus.y, 100, request, &face, &angle, faces};
        return QNR_TAMO_Process_T(stream.handle, &stream.scene.main, &stream.scene.aux, &stream.out,
                                  &param);
      };
      for (int frame = 0; frame < 25 + 20 * k; ++frame) {
        // A new focus is requested where frame % 16 is 9: at frame 9 for the first thread, at 9,
        // 25 and 41 for the second, and also at 57 for the third. Odd frames carry the face.
        EXPECT_EQ(process(frame % 16 != 9, frame % 2), LUMISET_OK);
        std::this_thread::sleep_for(3ms);
      }
      // The last refresh started the estimate over; on a busy machine its map may still be due.
      ASSERT_TRUE(stream.Blurs());
      EXPECT_GT(stream.DetailKept(kNearCard), 3 * stream.DetailKept(kFarCard));

      // A new request starts the estimate over, and the stream ends while that job runs.
      EXPECT_EQ(process(0, 0), LUMISET_OK);
      EXPECT_EQ(process(1, 1), LUMISET_OK);
      EXPECT_EQ(QNR_TAMO_Uninit_T(&stream.handle), LUMISET_OK);
    });
  }
  // The counts below mean something only after all threads have ended their streams.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(CvpTest_LiveObjects(), 0);
  EXPECT_EQ(YorvatTest_LiveAllocations(), live);
}

}  // namespace
}  // namespace lumiset
