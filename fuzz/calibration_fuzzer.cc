// Takes a small scene through a still capture and a first video frame with a damaged calibration:
// whatever its numbers, a call returns a status and touches only what it was given.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "lumiset/lumiset.h"
#include "support/clients.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiset;
  FuzzedDataProvider input(data, size);
  const Scene& scene = SmallScene();
  const std::vector<uint8_t> blob = Damage(input, scene.calibration);
  const CaliData calibration = {blob.data(), static_cast<int32_t>(blob.size())};
  const CameraImageInfo info = scene.ImageInfo();

  if (input.ConsumeBool()) {
    StillClient camera;
    if (camera.Init() != LUMISET_OK) return 0;
    QNR_TASO_SetCameraImageInfo_T(camera.handle, &info);
    if (QNR_TASO_SetCaliData_T(camera.handle, &calibration) != LUMISET_OK) return 0;
    if (camera.Capture(scene, input.PickValueInArray({0, 90, 180, 270})) != LUMISET_OK) return 0;
    std::vector<uint8_t> container;
    camera.Fetch(container);
  } else {
    VideoClient stream;
    if (stream.Init() != LUMISET_OK) return 0;
    QNR_TAMO_SetCameraImageInfo_T(stream.handle, &info);
    QNR_TAMO_SetImageDegree_T(stream.handle, input.PickValueInArray({0, 90, 180, 270}));
    QNR_TAMO_SetCaliData_T(stream.handle, &calibration);
    TestImage out(scene.main.format, {scene.main.width, scene.main.height});
    VideoProcessParam param = {};
    QNR_TAMO_GetDefaultParam_T(&param);
    param.level = 100;
    param.focus_request = 1;
    QNR_TAMO_Process_T(stream.handle, &scene.main, &scene.aux, &out, &param);
  }
  return 0;
}
