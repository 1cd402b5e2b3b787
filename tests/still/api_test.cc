// What the exported still functions refuse, and the state that a failure leaves.

#include <cmath>
#include <functional>

#include "still/blur_level.h"
#include "support/checks.h"
#include "support/clients.h"

namespace lumiset {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr Size kSize = {320, 240};

// Every test starts with a capture-mode handle that is calibrated for scene_ but has not captured
// yet.
class StillApi : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(camera_.Init(), LUMISET_OK);
    ASSERT_EQ(camera_.Calibrate(scene_), LUMISET_OK);
  }

  // Tells whether the handle holds a flat map. A single byte is no container, so the render falls
  // back to the map of the handle's last capture; if that is flat, nothing is blurred even at
  // intensity 100 and the photo comes back unchanged.
  bool RendersACopy() const {
    const TestImage out(TD_COLOR_FMT_NV21, kSize);
    EXPECT_EQ(camera_.Render({0}, scene_.main, CentreOf(scene_.cards[kNearCard]), 100, out),
              LUMISET_OK);
    return SameImages(out, scene_.main);
  }

  Scene scene_ = MakeScene({.size = kSize});
  StillClient camera_;
};

TEST(StillHandle, IsNullAfterAFailedInitAndAfterUninit) {
  int other = 0;
  // Starts out non-null, so the check below proves that the failed call itself cleared the handle.
  void* handle = &other;
  EXPECT_EQ(QNR_TASO_Init_T(&handle, 3), LUMISET_INVALID_ARGUMENT);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(QNR_TASO_Uninit_T(&handle), LUMISET_OK);
  EXPECT_EQ(QNR_TASO_Uninit_T(nullptr), LUMISET_OK);

  // Compared as a difference, since other allocations may be live already.
  const int64_t live = YorvatTest_LiveAllocations();
  ASSERT_EQ(QNR_TASO_Init_T(&handle, LUMISET_STILL_CAPTURE), LUMISET_OK);
  EXPECT_EQ(QNR_TASO_Uninit_T(&handle), LUMISET_OK);
  EXPECT_EQ(handle, nullptr);
  EXPECT_EQ(YorvatTest_LiveAllocations(), live);
}

TEST(StillHandle, LeavesNothingBehindAfterCapturingAndRendering) {
  const Scene scene = MakeScene({.size = kSize, .rotation = 90});
  const int64_t live = YorvatTest_LiveAllocations();
  {
    // The inner scope destroys the client before the allocations are counted again.
    StillClient camera;
    std::vector<uint8_t> container;
    ASSERT_EQ(camera.Init(), LUMISET_OK);
    ASSERT_EQ(camera.Calibrate(scene), LUMISET_OK);
    ASSERT_EQ(camera.Capture(scene, 90, /*find_faces=*/true), LUMISET_OK);
    ASSERT_EQ(camera.Fetch(container), LUMISET_OK);
    const TestImage out(TD_COLOR_FMT_BGR24, kSize);
    ASSERT_EQ(camera.Render(container, scene.main, CentreOf(scene.cards[kNearCard]), 80, out),
              LUMISET_OK);
  }
  EXPECT_EQ(YorvatTest_LiveAllocations(), live);
}

TEST_F(StillApi, CapturesWithoutAFaceDetectorIfThereWasNoMemoryForIt) {
  StillClient camera;
  YorvatTest_FailAllocation(1);
  ASSERT_EQ(camera.Init(), LUMISET_OK);
  // The armed failure must have been used up by Init. Otherwise the test would pass without an
  // allocation ever having failed.
  ASSERT_FALSE(YorvatTest_FailurePending());
  ASSERT_EQ(camera.Calibrate(scene_), LUMISET_OK);
  EXPECT_EQ(camera.Capture(scene_, 0, /*find_faces=*/true), LUMISET_OK);
}

TEST_F(StillApi, RefusesNullPointers) {
  void* const h = camera_.handle;
  const CaliData no_data = {nullptr, 2048};
  const DistortionCoef lens = {};
  // The address of lens merely serves as a non-null pointer; no_kernel differs from kernel in its
  // length of zero alone.
  const OclKernelInfo kernel = {&lens, 4}, no_kernel = {&lens, 0};
  const FocusPoint focus = {};
  uint8_t byte = 0;
  int index = 0;
  // A braced list is evaluated from left to right, so the index names the failing call: 0 is Init
  // and 5 is the calibration whose data pointer is null.
  for (int32_t status :
       {QNR_TASO_Init_T(nullptr, 1), QNR_TASO_GetDefaultParam_T(nullptr), QNR_TASO_Reset_T(nullptr),
        QNR_TASO_SetCameraImageInfo_T(h, nullptr), QNR_TASO_SetCaliData_T(h, nullptr),
        QNR_TASO_SetCaliData_T(h, &no_data), QNR_TASO_SetDistortionCoef_T(h, &lens, nullptr),
        QNR_TASO_CalcDisparityData_T(h, &scene_.main, &scene_.aux, nullptr),
        QNR_TASO_GetDisparityDataSize_T(h, nullptr), QNR_TASO_GetDisparityData_T(h, nullptr),
        QNR_TASO_Process_T(h, &byte, 1, &scene_.main, &focus, nullptr),
        QNR_TASO_FlipDisparityData_T(h, nullptr, 1, 0), QNR_TASO_SetOCLKernel_T(h, &no_kernel)}) {
    EXPECT_EQ(status, LUMISET_INVALID_ARGUMENT) << "call " << index;
    ++index;
  }
  // A well-formed kernel passes the argument check and ends in a different status.
  EXPECT_EQ(QNR_TASO_SetOCLKernel_T(h, &kernel), LUMISET_FAILURE);
}

TEST_F(StillApi, CapturesOnlyWithACalibrationAndInCaptureMode) {
  StillClient gallery;
  ASSERT_EQ(gallery.Init(LUMISET_STILL_RENDER), LUMISET_OK);
  // The missing calibration is reported before the wrong mode. Once the handle is calibrated, the
  // same call is refused for its mode, with another status.
  EXPECT_EQ(gallery.Capture(scene_), LUMISET_WRONG_STATE);
  ASSERT_EQ(gallery.Calibrate(scene_), LUMISET_OK);
  EXPECT_EQ(gallery.Capture(scene_), LUMISET_INVALID_ARGUMENT);

  // An unusable calibration fixes nothing, and a usable one stays in force.
  const Bytes nonsense(2048, 0xFF);
  const CaliData unusable = {nonsense.data(), 2048};
  // Setting the bytes succeeds; that they are unusable shows at the next capture. No capture has
  // used the fixture's calibration yet, so it is displaced.
  ASSERT_EQ(QNR_TASO_SetCaliData_T(camera_.handle, &unusable), LUMISET_OK);
  EXPECT_EQ(camera_.Capture(scene_), LUMISET_WRONG_STATE);
  ASSERT_EQ(camera_.Calibrate(scene_), LUMISET_OK);
  EXPECT_EQ(camera_.Capture(scene_), LUMISET_OK);
  // The capture above has fixed the usable calibration, so the same bytes now change nothing.
  ASSERT_EQ(QNR_TASO_SetCaliData_T(camera_.handle, &unusable), LUMISET_OK);
  EXPECT_EQ(camera_.Capture(scene_), LUMISET_OK);
}

TEST_F(StillApi, TakesTheCallersDistortionProfiles) {
  DistortionCoef none = {}, wild = {};
  // As with calibrations, the setter accepts the wild profile and the capture refuses it. No
  // capture has succeeded by then, so the next pair of profiles can still replace it.
  wild.values[10] = 500;
  ASSERT_EQ(QNR_TASO_SetDistortionCoef_T(camera_.handle, &none, &wild), LUMISET_OK);
  EXPECT_EQ(camera_.Capture(scene_), LUMISET_WRONG_STATE);
  ASSERT_EQ(QNR_TASO_SetDistortionCoef_T(camera_.handle, &none, &none), LUMISET_OK);
  EXPECT_EQ(camera_.Capture(scene_), LUMISET_OK);
}

TEST_F(StillApi, LeavesAFlatMapAfterEveryRefusedCapture) {
  struct Call {
    ImageDescriptor main, aux;
    DisparityParam param;
  };
  const std::function<void(Call&)> mistakes[] = {
      [](Call& c) { c.main.width = 0; },
      [](Call& c) { c.main.width /= 2, c.main.plane[1] = nullptr; },
      [](Call& c) { c.aux.format = TD_COLOR_FMT_NV12; },
      [](Call& c) { c.param.rotation = 45; },
      [](Call& c) { c.param.field_of_view = NAN; },
      [](Call& c) { c.aux.height -= 2; }};
  const auto expect_refused = [&](const auto& mistake) {
    // The call is rebuilt from the intact scene each time, so mistakes do not add up.
    Call call = {scene_.main, scene_.aux, {.field_of_view = 64, .face_count = 3}};
    mistake(call);
    EXPECT_EQ(QNR_TASO_CalcDisparityData_T(camera_.handle, &call.main, &call.aux, &call.param),
              LUMISET_INVALID_ARGUMENT);
    EXPECT_TRUE(RendersACopy());
  };
  // The first two must not fix the geometry.
  expect_refused(mistakes[0]);
  expect_refused(mistakes[1]);
  for (const auto& mistake : mistakes) {
    ASSERT_EQ(camera_.Capture(scene_, 0, /*find_faces=*/true), LUMISET_OK);
    // Proves that the map is uneven before the mistake; without this, a map left flat earlier
    // would satisfy the check afterwards.
    ASSERT_FALSE(RendersACopy());
    expect_refused(mistake);
  }

  // Three cards at one disparity leave no depth to tell apart. The arguments are valid, so the
  // status differs from those above, yet the map is flattened just the same.
  EXPECT_EQ(camera_.Capture(MakeScene({.size = kSize, .disparities = {5, 5, 5}})),
            LUMISET_WRONG_STATE);
  EXPECT_TRUE(RendersACopy());
}

TEST_F(StillApi, WritesAContainerOnlyOfTheSizeJustReported) {
  Bytes container;
  // The client has sized the buffer for an empty map even though the fetch failed: a 16-byte
  // header plus 7460 bytes of wrapping.
  EXPECT_EQ(camera_.Fetch(container), LUMISET_WRONG_STATE);
  ASSERT_EQ(camera_.Capture(scene_), LUMISET_OK);
  // The size was reported before this capture and no longer counts; a full container would overrun
  // these 7476 bytes. The size has to be asked for again after each capture, and the buffer stays
  // zero until then.
  EXPECT_EQ(QNR_TASO_GetDisparityData_T(camera_.handle, container.data()), LUMISET_WRONG_STATE);
  EXPECT_EQ(container, Bytes(16 + 7460));

  ASSERT_EQ(camera_.Fetch(container), LUMISET_OK);
  // One byte per pixel and no faces: 16 + 76800 + 7460 = 84276 bytes.
  EXPECT_EQ(container.size(), 16 + kSize.Area() + 7460);
  // A reset also withdraws the reported size, so a buffer that fitted a moment ago is refused.
  ASSERT_EQ(QNR_TASO_Reset_T(camera_.handle), LUMISET_OK);
  EXPECT_EQ(QNR_TASO_GetDisparityData_T(camera_.handle, container.data()), LUMISET_WRONG_STATE);
}

TEST_F(StillApi, FlipsAContainerInPlaceIfItIsWhole) {
  const Bytes original = CaptureContainer(scene_);
  Bytes container = original;
  // Passes a length that is short by `missing` bytes while the buffer itself stays whole.
  const auto flip = [&](int32_t mode, int32_t missing = 0) {
    return QNR_TASO_FlipDisparityData_T(camera_.handle, container.data(),
                                        static_cast<int32_t>(container.size()) - missing, mode);
  };
  EXPECT_EQ(flip(2), LUMISET_INVALID_ARGUMENT);
  EXPECT_EQ(flip(0, 1), LUMISET_WRONG_STATE);
  EXPECT_EQ(container, original);
  // The flips accumulate: after 0 the map is mirrored one way, after 0 and 1 both ways, and after
  // 0, 1 and 0 the second way alone. Only the final 1 brings the original back.
  for (int32_t mode : {0, 1, 0}) {
    EXPECT_EQ(flip(mode), LUMISET_OK);
    EXPECT_NE(container, original);
  }
  EXPECT_EQ(flip(1), LUMISET_OK);
  EXPECT_EQ(container, original);

  const TestImage out(TD_COLOR_FMT_NV21, kSize);
  // Four bytes would take just the closing zeros; the fifth cuts into the map. The render reports
  // the failure but still hands out an unblurred copy of the photo.
  container.resize(container.size() - 5);
  EXPECT_EQ(camera_.Render(container, scene_.main, {}, 100, out), LUMISET_WRONG_STATE);
  EXPECT_TRUE(SameImages(out, scene_.main));
}

TEST(BlurLevel, RisesByOneAtATimeFromNoneToFifty) {
  // Intensities outside 0 to 100 are clamped: -5 gives the level of 0, and 250 that of 100.
  for (auto [intensity, level] : {std::pair{-5, 0},
                                  {2, 0},
                                  {3, 1},
                                  {50, 19},
                                  {59, 24},
                                  {79, 36},
                                  {99, 49},
                                  {100, 50},
                                  {250, 50}}) {
    EXPECT_EQ(BlurLevelOf(intensity), level);
  }
  // The unsigned difference checks both directions at once: a fall by one would wrap to
  // 4294967295, and a jump by two exceeds the limit too.
  for (int i = 0; i < 100; ++i) EXPECT_LE(unsigned(BlurLevelOf(i + 1) - BlurLevelOf(i)), 1u);
}

}  // namespace
}  // namespace lumiset
