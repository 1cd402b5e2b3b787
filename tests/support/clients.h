// The two exported families as a camera stack uses them.
#pragma once

#include <chrono>
#include <thread>
#include <vector>

#include "lumiset/lumiset.h"
#include "support/scene.h"

namespace lumiset {

// Owns one handle of the family whose release function is `Uninit`. Copies are forbidden because
// two clients would release the same handle.
template <auto Uninit>
class Client {
 public:
  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  // This also runs when Init was never called or has failed, in which case the handle may still be
  // null.
  ~Client() { Uninit(&handle); }

  void* handle = nullptr;
};

// Each call returns the library's own status, so that tests can check refusals too. The usual
// order is Init, Calibrate, Capture, then Fetch or Render.
class StillClient : public Client<QNR_TASO_Uninit_T> {
 public:
  int32_t Init(int32_t mode = LUMISET_STILL_CAPTURE) { return QNR_TASO_Init_T(&handle, mode); }

  // The image info is set before the calibration, and its failure is returned without trying the
  // calibration.
  int32_t Calibrate(const Scene& scene) const {
    const CameraImageInfo info = scene.ImageInfo();
    const CaliData calibration = scene.Calibration();
    const int32_t status = QNR_TASO_SetCameraImageInfo_T(handle, &info);
    return status != LUMISET_OK ? status : QNR_TASO_SetCaliData_T(handle, &calibration);
  }

  int32_t Capture(const Scene& scene, int rotation = 0, bool find_faces = false) const {
    // 64 is the field of view; no optional data is handed over through the two pointers.
    const DisparityParam param = {rotation, 64, nullptr, nullptr, find_faces ? 1 : 0};
    return QNR_TASO_CalcDisparityData_T(handle, &scene.main, &scene.aux, &param);
  }

  // Replaces `container` by that of the last capture.
  int32_t Fetch(std::vector<uint8_t>& container) const {
    int32_t size = 0;
    const int32_t status = QNR_TASO_GetDisparityDataSize_T(handle, &size);
    if (status != LUMISET_OK) return status;
    // The library writes through a bare pointer, so the container must have the full size first.
    // If the size query fails, the old contents stay.
    container.resize(size);
    return QNR_TASO_GetDisparityData_T(handle, container.data());
  }

  int32_t Render(const std::vector<uint8_t>& container, const ImageDescriptor& src, Point focus,
                 int intensity, ImageDescriptor dst) const {
    const FocusPoint point = {focus.x, focus.y, intensity};
    return QNR_TASO_Process_T(handle, container.data(), static_cast<int32_t>(container.size()),
                              &src, &point, &dst);
  }
};

// The container of a scene's capture; empty if anything fails.
inline std::vector<uint8_t> CaptureContainer(const Scene& scene, int rotation = 0) {
  StillClient camera;
  std::vector<uint8_t> container;
  // A status of 0 is success, so the chain stops at the first step that fails, and no later step
  // runs on a handle that is not ready.
  if (camera.Init() || camera.Calibrate(scene) || camera.Capture(scene, rotation) ||
      camera.Fetch(container)) {
    return {};
  }
  return container;
}

class VideoClient : public Client<QNR_TAMO_Uninit_T> {
 public:
  int32_t Init() { return QNR_TAMO_Init_T(&handle); }

  // Sets the image info, the rotation and then the calibration, and returns the first status that
  // is not 0.
  int32_t Calibrate(const Scene& scene, int rotation = 0) const {
    const CameraImageInfo info = scene.ImageInfo();
    const CaliData calibration = scene.Calibration();
    if (const int32_t status = QNR_TAMO_SetCameraImageInfo_T(handle, &info)) return status;
    if (const int32_t status = QNR_TAMO_SetImageDegree_T(handle, rotation)) return status;
    return QNR_TAMO_SetCaliData_T(handle, &calibration);
  }

  // One frame at full intensity, focused on the near card.
  int32_t Process(const Scene& scene, ImageDescriptor out, bool update_depth = true) const {
    const Point focus = CentreOf(scene.cards[kNearCard]);
    const VideoProcessParam param = {focus.x, focus.y, 100, update_depth ? 1u : 0u};
    return QNR_TAMO_Process_T(handle, &scene.main, &scene.aux, &out, &param);
  }

  // Plays the scene until a frame comes out blurred. The limit only ends a stream that never will.
  bool PlayUntilBlurred(const Scene& scene, const ImageDescriptor& out) const {
    using namespace std::chrono_literals;
    const auto limit = std::chrono::steady_clock::now() + 2min;
    while (std::chrono::steady_clock::now() < limit) {
      // A frame equal to the main image counts as not yet blurred, and so does a failed call. A
      // lasting error therefore shows only as `false` after the full two minutes.
      if (Process(scene, out) == LUMISET_OK && !SameImages(out, scene.main)) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
};

}  // namespace lumiset
