// The exported functions of the video family.

#include <algorithm>
#include <memory>
#include <utility>

#include "calibration/blob.h"
#include "lumiset/lumiset.h"
#include "video/frame_driver.h"
#include "video/frame_images.h"
#include "video/stream_policy.h"
#include "video/video_engine.h"

namespace lumiset {
namespace {

// The engine's blur level for each of the caller's: their 100 is the engine's 80.
constexpr double kLevelScale = 0.8;
constexpr int kDegreesPerQuarterTurn = 90;

// What is kept between calls. CreateHandle makes it, the caller holds it as an opaque pointer, and
// QNR_TAMO_Uninit_T frees it.
struct VideoApiHandle {
  std::unique_ptr<VideoEngine> engine;
  CameraImageInfo image_info = {};
  FocusRect focus_rect = kNoFocusRect;
  RefreshSchedule refresh;
  StatusHysteresis hysteresis;
  ImageBuffer source_copy;  // of a frame blurred in its own planes that may have to be given back
};

// Runs `work` on the handle, unless it or any of the `required` arguments is null.
template <typename Work, typename... Required>
int32_t WithHandle(void* handle, const Work& work, const Required*... required) {
  // With no further arguments the fold is false, and the handle alone is tested.
  if (!handle || (!required || ...)) return LUMISET_INVALID_ARGUMENT;
  return RunExported([&] { return work(*static_cast<VideoApiHandle*>(handle)); });
}

// The first setting that is refused ends this, and the creation of the handle fails with it.
Status ApplyPreviewLook(RenderSettings& settings) {
  RETURN_IF_ERROR(VideoEngine_SetGamma(settings, 1.0f));
  RETURN_IF_ERROR(VideoEngine_SetLutMargins(settings, 0.4f, 0.2f));
  RETURN_IF_ERROR(VideoEngine_SetTemporalWeight(settings, 0.6f));
  RETURN_IF_ERROR(VideoEngine_SetSmoothRadius(settings, 3));
  RETURN_IF_ERROR(VideoEngine_SetBlurMode(settings, BlurMode::kStrong));
  VideoEngine_SetBelowFocusCap(settings, 9);
  return Status::kOk;
}

Status CreateHandle(void*& out) {
  auto handle = std::make_unique<VideoApiHandle>();
  RETURN_IF_ERROR(VideoEngine_Create(kProcessHeap, handle->engine));
  RETURN_IF_ERROR(ApplyPreviewLook(handle->engine->settings));
  VideoEngine_SetRotation(*handle->engine, 0);
  // Until here the unique_ptr owns the handle, so a failure above frees it and leaves `out`
  // untouched.
  out = handle.release();
  return Status::kOk;
}

// The far edges count as inside.
bool IsInFrame(int x, int y, Size frame) {
  // In a frame 640 wide, 640 passes and 641 does not, so a box that spans the whole frame is
  // accepted.
  return x >= 0 && x <= frame.width && y >= 0 && y <= frame.height;
}

// Looks at two corners and does not ask whether the edges are in order.
template <typename Box>
bool IsInFrame(const Box& box, Size frame) {
  return IsInFrame(box.left, box.top, frame) && IsInFrame(box.right, box.bottom, frame);
}

// The rectangle set by the caller goes before the point in the frame's parameters. kNoFocusRect
// has to fail the frame test for the point to be used at all.
Point ChooseFocus(VideoApiHandle& handle, const VideoProcessParam& param, Size frame) {
  if (IsInFrame(handle.focus_rect, frame)) {
    VideoEngine_SetFocusRect(*handle.engine, handle.focus_rect);
    return kNoFocusPoint;
  }
  return IsInFrame(param.x, param.y, frame) ? Point{param.x, param.y} : Point{};
}

// One face outside the frame discredits the whole list.
FaceSet FacesOf(const VideoProcessParam& param, Size frame) {
  // The count is tested before it is used to form the end of the array. `angles` must have as many
  // entries as `faces`.
  if (param.face_count < 1 || !param.faces || !param.angles) return {};
  const bool inside = std::all_of(param.faces, param.faces + param.face_count,
                                  [&](const FaceRect& face) { return IsInFrame(face, frame); });
  return inside ? FaceSet{param.faces, param.angles, param.face_count} : FaceSet{};
}

Status SetUpCameras(VideoApiHandle& handle, const ImageDescriptor& main,
                    const ImageDescriptor* aux) {
  if (!aux) return Status::kFailure;
  const CameraImageInfo& info = handle.image_info;
  // The sizes are zero until QNR_TAMO_SetCameraImageInfo_T is called, so that call has to come
  // before the first frame.
  if (std::min({info.main_width, info.main_height, info.aux_width, info.aux_height}) < 1) {
    return Status::kWrongState;
  }
  VideoEngine_SetCameraInfo(*handle.engine, MakeCameraInfo(info, main.width, aux->width));
  return Status::kOk;
}

// Shows the unblurred frame and hands the status on, so that a caller can return both in one step.
Status PassThrough(Status status, const ImageDescriptor& main, const ImageDescriptor& out) {
  VideoEngine_ImageCopy(out, main);
  return status;
}

// Copies `frame` into `copy`, which is made anew when the frame's size or format has changed.
Status KeepCopy(const ImageDescriptor& frame, ImageBuffer& copy) {
  if (copy.Empty() || SizeOf(copy) != SizeOf(frame) || copy.format != frame.format) {
    RETURN_IF_ERROR(ImageAlloc(kProcessHeap, SizeOf(frame), frame.format, copy));
  }
  VideoEngine_ImageCopy(copy, frame);
  return Status::kOk;
}

// Takes one frame through the checks, the camera setup, the focus and faces, and the engine. Early
// refusals leave `out` unwritten, while a failed setup or a reported failure of the engine shows
// the main frame instead.
Status ProcessFrame(VideoApiHandle& handle, const ImageDescriptor& main, const ImageDescriptor* aux,
                    const ImageDescriptor& out, const VideoProcessParam& param) {
  VideoEngine& engine = *handle.engine;
  if (!engine.calibration) return Status::kWrongState;
  RETURN_IF_ERROR(VideoEngine_CheckFrames(engine, main, aux, out));
  // The camera sizes are read only while the engine has no stream; values set later have no effect
  // as long as it keeps one.
  if (!engine.stream) {
    const Status status = SetUpCameras(handle, main, aux);
    if (status != Status::kOk) return PassThrough(status, main, out);
  }

  if (handle.refresh.IsDue(param.focus_request != 0)) VideoEngine_RequestRefresh(engine);
  VideoEngine_SetFaces(engine, FacesOf(param, SizeOf(main)));
  // The level is cut to a whole number: 100 becomes 80, 57 becomes 45, and 1 becomes 0.
  const VideoFrameParams frame = {ChooseFocus(handle, param, SizeOf(main)),
                                  static_cast<int>(param.level * kLevelScale), param.focus_request};
  // A frame blurred in its own planes can be passed through afterwards only from a copy.
  const bool keep_source = out.plane[0] == main.plane[0] && handle.hysteresis.MayReportFailure();
  // Must precede VideoEngine_Process, which may overwrite the shared planes.
  if (keep_source) RETURN_IF_ERROR(KeepCopy(main, handle.source_copy));
  const Status status = VideoEngine_Process(engine, main, aux, out, frame);
  // These two are returned at once: the hysteresis does not see them, and no frame is passed
  // through.
  if (status == Status::kInvalidArgument || status == Status::kOutOfMemory) return status;

  // The hysteresis may turn a failure into kOk; `out` then stays as the engine left it.
  const Status reported = handle.hysteresis.Filter(status);
  if (reported == Status::kOk) return reported;
  return PassThrough(reported, keep_source ? handle.source_copy : main, out);
}

}  // namespace
}  // namespace lumiset

using namespace lumiset;

int32_t QNR_TAMO_Init_T(void** handle) {
  if (!handle) return LUMISET_INVALID_ARGUMENT;
  *handle = nullptr;
  return RunExported([&] { return CreateHandle(*handle); });
}

int32_t QNR_TAMO_Uninit_T(void** handle) {
  // Nothing to free counts as success. The exchange below clears the caller's pointer, so a
  // repeated call ends here too.
  if (!handle || !*handle) return LUMISET_OK;
  std::unique_ptr<VideoApiHandle> video(
      static_cast<VideoApiHandle*>(std::exchange(*handle, nullptr)));
  // The engine is destroyed explicitly for the sake of its status; the rest of the handle goes
  // when `video` leaves the scope.
  return static_cast<int32_t>(VideoEngine_Destroy(video->engine));
}

int32_t QNR_TAMO_GetDefaultParam_T(VideoProcessParam* param) {
  if (!param) return LUMISET_INVALID_ARGUMENT;
  // The face fields are not touched, and FacesOf reads them, so the caller has to set them.
  param->x = param->y = param->level = 0;
  param->focus_request = 0;
  return LUMISET_OK;
}

int32_t QNR_TAMO_SetCaliData_T(void* handle, const CaliData* calibration) {
  const auto set = [&](VideoApiHandle& video) {
    // WithHandle has tested the record's pointer, but not the data it points to.
    if (!calibration->data) return Status::kInvalidArgument;
    VideoEngine_SetCali(*video.engine, CaliBlob_Decode(*calibration));
    return Status::kOk;
  };
  return WithHandle(handle, set, calibration);
}

int32_t QNR_TAMO_SetCameraImageInfo_T(void* handle, const CameraImageInfo* info) {
  // Stores a copy without testing it; SetUpCameras judges the sizes when a frame arrives.
  const auto set = [&](VideoApiHandle& video) { video.image_info = *info; };
  return WithHandle(handle, set, info);
}

int32_t QNR_TAMO_SetImageDegree_T(void* handle, int32_t degrees) {
  // Other angles are not an error but mean no rotation: 270 gives 3 quarter turns, while 45, 360
  // and -90 give 0.
  const bool turned = degrees == 90 || degrees == 180 || degrees == 270;
  return WithHandle(handle, [&](VideoApiHandle& video) {
    VideoEngine_SetRotation(*video.engine, turned ? degrees / kDegreesPerQuarterTurn : 0);
  });
}

int32_t QNR_TAMO_SetFocusRect_T(void* handle, const FocusRect* rect) {
  const auto set = [&](VideoApiHandle& video) {
    // An empty or reversed rectangle removes the one set before. Whether it fits is decided for
    // each frame in ChooseFocus, as no frame size is known here.
    video.focus_rect = rect->left < rect->right && rect->top < rect->bottom ? *rect : kNoFocusRect;
  };
  return WithHandle(handle, set, rect);
}

int32_t QNR_TAMO_Process_T(void* handle, const ImageDescriptor* main_frame,
                           const ImageDescriptor* aux_frame, ImageDescriptor* out,
                           const VideoProcessParam* param) {
  const auto process = [&](VideoApiHandle& video) {
    return ProcessFrame(video, *main_frame, aux_frame, *out, *param);
  };
  // `aux_frame` is not among the required arguments, so a null one reaches ProcessFrame, which can
  // still show the main frame.
  return WithHandle(handle, process, main_frame, out, param);
}

int32_t QNR_TAMO_SetOCLKernel_T(void* handle, const OclKernelInfo* kernel) {
  // Only the arguments are judged and nothing is stored; the result is never LUMISET_OK.
  const bool valid = handle && kernel && kernel->data && kernel->size != 0;
  return valid ? LUMISET_FAILURE : LUMISET_INVALID_ARGUMENT;
}
