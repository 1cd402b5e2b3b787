// The video path from end to end: two streams go in at their frame rate, the focus is pulled from
// one point to another, and a film comes out.
#include <lumiset/lumiset.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "common/camera.h"
#include "video_bokeh/film.h"

namespace example {
namespace {

constexpr char kUsage[] = R"(usage: video_bokeh LEFT RIGHT X0 Y0 X1 Y1 LEVEL FILM [option...]

  LEFT RIGHT          the main and the auxiliary camera's views, as PNG or JPEG files
  X0 Y0 X1 Y1         the pixels of LEFT to pull the focus from and to
  LEVEL               of the blur, from 0 to 100
  FILM                the Y4M file to write

  --raw WIDTHxHEIGHT  LEFT and RIGHT are streams of NV21 frames of this size instead
  --frames COUNT      how many to play at most (120 by default), 30 a second
  --rotation DEGREES  the clockwise turn that puts the auxiliary camera on the right:
                      0 (the default), 90, 180 or 270
  --calibration FILE  the camera module's 2048 bytes (by default the cameras are ideal)
)";

constexpr int kRequiredWords = 8;  // LEFT to FILM; the options follow

using VideoHandle = std::unique_ptr<void, void (*)(void*)>;

VideoHandle OpenCamera(const CameraImageInfo& sizes, int rotation, const std::string& blob_file) {
  void* handle = nullptr;
  Check(QNR_TAMO_Init_T(&handle), "start");
  VideoHandle camera(handle, [](void* ended) { QNR_TAMO_Uninit_T(&ended); });

  const auto blob = blob_file.empty() ? IdealCalibration(sizes) : LoadCalibration(blob_file);
  const CaliData calibration = {blob.data(), static_cast<int32_t>(blob.size())};
  Check(QNR_TAMO_SetCaliData_T(handle, &calibration), "set the calibration");
  Check(QNR_TAMO_SetCameraImageInfo_T(handle, &sizes), "set the image sizes");
  Check(QNR_TAMO_SetImageDegree_T(handle, rotation), "set the rotation");
  return camera;
}

// Rests for the first and the last third of the film.
int Pulled(int from, int to, int frame, int frames) {
  return from + (to - from) * std::clamp(3.0 * frame / frames - 1, 0.0, 1.0);
}

// Where the focus is pulled from and to, in pixels of LEFT, and how strong the blur is.
struct FocusPull {
  int x0, y0, x1, y1;
  int level;
};

FocusPull ParsePull(const std::vector<std::string>& args, const ImageDescriptor& main) {
  const auto column = [&](int arg) { return ParseNumber(args[arg], "X", 0, main.width - 1); };
  const auto row = [&](int arg) { return ParseNumber(args[arg], "Y", 0, main.height - 1); };
  return {column(2), row(3), column(4), row(5), ParseNumber(args[6], "LEVEL", 0, 100)};
}

// Plays up to `frames` pairs into `film` at the frame rate. Depth is computed beside the frames, so
// a stream played too fast would end before it has any.
void Play(void* camera, FrameSource& left, FrameSource& right, const FocusPull& pull, int frames,
          FilmWriter& film) {
  const ImageDescriptor main = left.Descriptor(), aux = right.Descriptor();
  Frame result(main.width, main.height);
  ImageDescriptor out = result.Descriptor();
  VideoProcessParam param = {.level = pull.level, .focus_request = 1};
  const auto start = std::chrono::steady_clock::now();
  int32_t status = LUMISET_OK;
  for (int frame = 0; frame < frames && left.Advance() && right.Advance(); ++frame) {
    std::this_thread::sleep_until(start + std::chrono::duration<double>(frame) / kFramesPerSecond);
    param.x = Pulled(pull.x0, pull.x1, frame, frames);
    param.y = Pulled(pull.y0, pull.y1, frame, frames);
    status = QNR_TAMO_Process_T(camera, &main, &aux, &out, &param);
    // While it is only the depth that is unusable, frames come out unblurred and the film goes on.
    if (status < LUMISET_RECTIFICATION_FAILED) Check(status, "render");
    film.Write(out);
  }
  Check(status, "blur the end of the film");
}

void Run(const std::vector<std::string>& args) {
  auto options = ParseOptions(
      {args.begin() + kRequiredWords, args.end()},
      {{"--raw", ""}, {"--frames", "120"}, {"--rotation", "0"}, {"--calibration", ""}});
  const int frames = ParseNumber(options["--frames"], "the number of frames", 1, 1000000);
  FrameSource left(args[0], options["--raw"]), right(args[1], options["--raw"]);
  const ImageDescriptor main = left.Descriptor(), aux = right.Descriptor();
  const FocusPull pull = ParsePull(args, main);
  const VideoHandle camera =
      OpenCamera({main.width, main.height, aux.width, aux.height},
                 ParseRotation(options["--rotation"]), options["--calibration"]);
  FilmWriter film(args[7], main.width, main.height);
  Play(camera.get(), left, right, pull, frames, film);
}

}  // namespace
}  // namespace example

int main(int argc, char** argv) {
  return example::RunProgram(argc, argv, example::kRequiredWords, "video_bokeh", example::kUsage,
                             example::Run);
}
