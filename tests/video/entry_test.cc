// What the exported functions make of calls that are wrong, early or short of memory.

#include <climits>
#include <functional>

#include "support/checks.h"
#include "support/clients.h"

namespace lumiset {
namespace {

// Gives each test a 64 by 48 scene, an untouched output image and a client that is initialised but
// not calibrated, so the test itself decides how far the setup goes. Process calls the exported
// function directly, which lets a test pass a null auxiliary image.
class VideoEntry : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(camera_.Init(), LUMISET_OK); }

  int32_t Process(const ImageDescriptor* aux) {
    return QNR_TAMO_Process_T(camera_.handle, &scene_.main, aux, &out_, &param_);
  }
  // Relies on a new TestImage starting with the same fill that out_ had when it was made.
  bool OutIsUnwritten() const { return SameImages(out_, TestImage(TD_COLOR_FMT_NV21, {64, 48})); }

  Scene scene_ = MakeScene({.size = {64, 48}});
  TestImage out_{TD_COLOR_FMT_NV21, {64, 48}, 8};
  // The first two numbers are the focus point. The fourth is 1 because 0 would ask for a new
  // focus.
  VideoProcessParam param_ = {10, 10, 50, 1};
  VideoClient camera_;
};

TEST_F(VideoEntry, RefusesNullArguments) {
  const CaliData no_blob = {nullptr, 2048};
  const OclKernelInfo kernel = {&param_, 4}, no_kernel = {&param_, 0};
  void* handle = camera_.handle;
  for (int32_t status :
       {QNR_TAMO_Init_T(nullptr), QNR_TAMO_GetDefaultParam_T(nullptr),
        QNR_TAMO_SetCaliData_T(handle, nullptr), QNR_TAMO_SetCaliData_T(handle, &no_blob),
        QNR_TAMO_SetCameraImageInfo_T(handle, nullptr), QNR_TAMO_SetFocusRect_T(handle, nullptr),
        QNR_TAMO_SetImageDegree_T(nullptr, 0), QNR_TAMO_SetOCLKernel_T(handle, &no_kernel),
        QNR_TAMO_Process_T(nullptr, &out_, &out_, &out_, &param_),
        QNR_TAMO_Process_T(handle, nullptr, &out_, &out_, &param_),
        QNR_TAMO_Process_T(handle, &out_, &out_, nullptr, &param_),
        QNR_TAMO_Process_T(handle, &out_, &out_, &out_, nullptr)}) {
    EXPECT_EQ(status, LUMISET_INVALID_ARGUMENT);
  }
  // A kernel with a pointer and a size gets past the argument check, so it fails with another
  // status than the empty one above.
  EXPECT_EQ(QNR_TAMO_SetOCLKernel_T(handle, &kernel), LUMISET_FAILURE);
  EXPECT_EQ(QNR_TAMO_Uninit_T(nullptr), LUMISET_OK);
  EXPECT_EQ(QNR_TAMO_Uninit_T(&camera_.handle), LUMISET_OK);
  EXPECT_EQ(camera_.handle, nullptr);
}

TEST_F(VideoEntry, WaitsForWhatTheFirstFrameNeeds) {
  EXPECT_EQ(Process(&scene_.aux), LUMISET_WRONG_STATE);
  EXPECT_TRUE(OutIsUnwritten());
  const CaliData calibration = scene_.Calibration();
  QNR_TAMO_SetCaliData_T(camera_.handle, &calibration);
  // The blob alone still leaves the stream unready, but now the main frame is copied to the output
  // despite the error status.
  EXPECT_EQ(Process(&scene_.aux), LUMISET_WRONG_STATE);
  EXPECT_TRUE(SameImages(out_, scene_.main));
  camera_.Calibrate(scene_);
  EXPECT_EQ(Process(nullptr), LUMISET_FAILURE);

  // Extreme focus numbers and a count of three faces with null arrays must not stop a frame. After
  // one success, a null auxiliary image is accepted as well.
  param_ = {INT_MIN, INT_MAX, INT_MAX, 7, nullptr, nullptr, 3};
  EXPECT_EQ(Process(&scene_.aux), LUMISET_OK);
  EXPECT_EQ(Process(nullptr), LUMISET_OK);
  EXPECT_TRUE(out_.PaddingIntact());
}

TEST_F(VideoEntry, RefusesFramesThatDoNotFitAtOnce) {
  camera_.Calibrate(scene_);
  const TestImage tiny(TD_COLOR_FMT_NV21, {8, 8});
  EXPECT_EQ(
      QNR_TAMO_Process_T(camera_.handle, &tiny, &tiny, const_cast<TestImage*>(&tiny), &param_),
      LUMISET_INVALID_ARGUMENT);
  // Later frames are held to the layout of this one. It is written into the scene's own main
  // image, so out_ stays unwritten for the checks in the loop.
  ASSERT_EQ(camera_.Process(scene_, scene_.main), LUMISET_OK);

  using Image = ImageDescriptor;
  // The last two change main and output alike, so comparing only those two with each other would
  // miss them. A pitch of 63 is one byte short of a row of 64 pixels.
  const std::function<void(Image&, Image&, Image&)> faults[] = {
      [](Image&, Image&, Image& out) { out.height = 40; },
      [](Image&, Image&, Image& out) { out.format = TD_COLOR_FMT_NV12; },
      [](Image&, Image&, Image& out) { out.plane[1] = nullptr; },
      [](Image&, Image& aux, Image&) { aux.width = 60; },
      [](Image&, Image& aux, Image&) { aux.format = TD_COLOR_FMT_NV16; },
      [](Image& main, Image&, Image&) { main.pitch[0] = 63; },
      [](Image& main, Image&, Image& out) { main.width = out.width = 60; },
      [](Image& main, Image&, Image& out) { main.format = out.format = TD_COLOR_FMT_NV12; }};
  for (const auto& spoil : faults) {
    // Fresh descriptors keep the faults from adding up, yet they point at the same pixels, so a
    // stray write would show in out_.
    Image main = scene_.main, aux = scene_.aux, out = out_;
    spoil(main, aux, out);
    EXPECT_EQ(QNR_TAMO_Process_T(camera_.handle, &main, &aux, &out, &param_),
              LUMISET_INVALID_ARGUMENT);
    EXPECT_TRUE(OutIsUnwritten());
  }
  EXPECT_EQ(Process(&scene_.aux), LUMISET_OK);
}

TEST_F(VideoEntry, SurvivesLackOfMemoryAndTriesAgain) {
  ExpectSurvivesOutOfMemory([&] {
    VideoClient camera;
    if (const int32_t status = camera.Init()) return static_cast<Status>(status);
    camera.Calibrate(scene_);
    // A failed frame must leave the camera usable: the second call succeeds without another Init
    // or Calibrate. The first status is still the one returned, so the helper sees the failure.
    const int32_t status = camera.Process(scene_, scene_.main, false);
    if (status != LUMISET_OK) {
      EXPECT_EQ(camera.Process(scene_, scene_.main, false), LUMISET_OK);
    }
    return static_cast<Status>(status);
  });
}

}  // namespace
}  // namespace lumiset
