// The still path from end to end: a stereo pair goes in, and a picture with a shallow depth of
// field and a depth map come out.
#include <lumiset/lumiset.h>

#include "common/camera.h"
#include "common/picture.h"
#include "still_bokeh/stored_map.h"

namespace example {
namespace {

constexpr char kUsage[] = R"(usage: still_bokeh LEFT RIGHT X Y INTENSITY PICTURE DEPTH [option...]

  LEFT RIGHT          the main and the auxiliary camera's views, as PNG or JPEG files
  X Y                 the pixel of LEFT to focus on
  INTENSITY           of the blur, from 0 to 100
  PICTURE DEPTH       the files to write, .png or .jpg; in the depth map, near is bright

  --rotation DEGREES  the clockwise turn that puts the auxiliary camera on the right:
                      0 (the default), 90, 180 or 270
  --calibration FILE  the camera module's 2048 bytes (by default the cameras are ideal)
  --compare FILE      also write LEFT and PICTURE side by side
)";

constexpr int kRequiredWords = 7;  // LEFT to DEPTH; the options follow

using Bytes = std::vector<uint8_t>;

class StillHandle {
 public:
  explicit StillHandle(int mode) { Check(QNR_TASO_Init_T(&handle_, mode), "start"); }
  StillHandle(const StillHandle&) = delete;
  ~StillHandle() { QNR_TASO_Uninit_T(&handle_); }

  operator void*() const { return handle_; }

 private:
  void* handle_ = nullptr;
};

// What the camera does when the shutter is pressed. The result is stored with the photograph.
Bytes Capture(const ImageDescriptor& main, const ImageDescriptor& aux, int rotation,
              const std::string& calibration_file) {
  const StillHandle camera(LUMISET_STILL_CAPTURE);
  const CameraImageInfo sizes = {main.width, main.height, aux.width, aux.height};
  const Bytes blob =
      calibration_file.empty() ? IdealCalibration(sizes) : LoadCalibration(calibration_file);
  const CaliData calibration = {blob.data(), static_cast<int32_t>(blob.size())};
  Check(QNR_TASO_SetCameraImageInfo_T(camera, &sizes), "set the image sizes");
  Check(QNR_TASO_SetCaliData_T(camera, &calibration), "set the calibration");

  // A face count of 1 asks the library to look for faces.
  const DisparityParam param = {
      .rotation = rotation, .field_of_view = kFieldOfViewDegrees, .face_count = 1};
  Check(QNR_TASO_CalcDisparityData_T(camera, &main, &aux, &param), "compute the depth");

  int32_t size = 0;
  Check(QNR_TASO_GetDisparityDataSize_T(camera, &size), "fetch the depth");
  Bytes container(size);
  Check(QNR_TASO_GetDisparityData_T(camera, container.data()), "fetch the depth");
  return container;
}

// What the gallery does, at any later time and as often as the user likes.
void Render(const Bytes& container, const ImageDescriptor& main, FocusPoint focus,
            ImageDescriptor out) {
  const StillHandle gallery(LUMISET_STILL_RENDER);
  const auto size = static_cast<int32_t>(container.size());
  Check(QNR_TASO_Process_T(gallery, container.data(), size, &main, &focus, &out), "render");
}

void Run(const std::vector<std::string>& args) {
  auto options = ParseOptions({args.begin() + kRequiredWords, args.end()},
                              {{"--rotation", "0"}, {"--calibration", ""}, {"--compare", ""}});
  const int rotation = ParseRotation(options["--rotation"]);
  Frame left(LoadPicture(args[0])), right(LoadPicture(args[1]));
  const FocusPoint focus = {ParseNumber(args[2], "X", 0, left.width() - 1),
                            ParseNumber(args[3], "Y", 0, left.height() - 1),
                            ParseNumber(args[4], "INTENSITY", 0, 100)};

  const Bytes container =
      Capture(left.Descriptor(), right.Descriptor(), rotation, options["--calibration"]);
  Frame result = left;
  Render(container, left.Descriptor(), focus, result.Descriptor());

  SavePicture(result.ToPicture(), args[5]);
  SavePicture(DepthPicture(container), args[6]);
  if (!options["--compare"].empty()) {
    SavePicture(SideBySide(left.ToPicture(), result.ToPicture()), options["--compare"]);
  }
}

}  // namespace
}  // namespace example

int main(int argc, char** argv) {
  return example::RunProgram(argc, argv, example::kRequiredWords, "still_bokeh", example::kUsage,
                             example::Run);
}
