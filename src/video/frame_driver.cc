/*
 * Takes one video frame from check to picture. The first accepted frame opens a stream, whose
 * depth job, estimate and renderer live in `engine.stream` for the frames that follow. Each frame
 * then moves the depth job along without blocking on it and is rendered with the map collected
 * last, which may stem from an earlier frame. The status returned is that of the collected job,
 * unless an earlier step failed.
 */
#include "video/frame_driver.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "video/frame_images.h"
#include "video/render/focus.h"

namespace lumiset {
namespace {

constexpr int kMinFrameSide = 9;
constexpr int kMaxFrameSide = 16000;

bool Alike(const ImageDescriptor& a, const ImageDescriptor& b) {
  return a.format == b.format && SizeOf(a) == SizeOf(b);
}

bool IsMainFrame(const ImageDescriptor& frame) {
  return IsVideoFormat(frame.format) && IsWellFormed(frame) &&
         std::min(frame.width, frame.height) >= kMinFrameSide &&
         std::max(frame.width, frame.height) <= kMaxFrameSide;
}

bool IsAuxFrame(const ImageDescriptor& frame) {
  return (IsVideoFormat(frame.format) || frame.format == TD_COLOR_FMT_GRAY) && IsWellFormed(frame);
}

// Builds the stream in a local object and hands it to the engine as the last step, so a failure on
// the way leaves `engine.stream` null. The estimator gets its rotation and image info before the
// job takes ownership of it.
Status OpenStream(VideoEngine& engine, const ImageDescriptor& main, const ImageDescriptor& aux) {
  EstimatorOwner estimator(
      DepthMapEstimator_Create(engine.context, SizeOf(main), SizeOf(aux), EstimatorMode::kPreview,
                               engine.calibration ? &*engine.calibration : nullptr));
  if (!estimator) return Status::kOutOfMemory;
  DepthMapEstimator_SetRotation(*estimator, engine.rotation);
  if (engine.camera_info) {
    RETURN_IF_ERROR(DepthMapEstimator_SetImageInfo(*estimator, *engine.camera_info));
  }

  auto stream = std::make_unique<VideoStream>();
  RETURN_IF_ERROR(
      stream->job.Prepare(engine.context, engine.job_pool.get(), std::move(estimator), main, aux));
  // The prepared job decides the map's size, so Prepare precedes the two steps that are sized by
  // it.
  const Size map_size = stream->job.map_size();
  RETURN_IF_ERROR(stream->estimate.map.Allocate(engine.context, map_size));
  RETURN_IF_ERROR(
      stream->renderer.Prepare(engine.context, engine.band_pool.get(), SizeOf(main), map_size));
  engine.stream = std::move(stream);
  return Status::kOk;
}

// Collects the finished job and starts the next, as far as the request and a running job allow.
void DriveDepthJob(VideoEngine& engine, const ImageDescriptor& main, const ImageDescriptor* aux,
                   uint64_t request) {
  VideoStream& stream = *engine.stream;
  DepthJob& job = stream.job;

  // Starting over needs a frame without a pending job. Until then the request counts as clear,
  // which starts no further job and keeps its rising edge for the next frame.
  bool reset = engine.refresh_requested || (request == 1 && stream.previous_request == 0);
  if (reset && job.IsPending()) {
    reset = false;
    request = 0;
  }
  // The exchange runs only when the reset goes ahead, so a postponed refresh stays set for a later
  // frame. A refresh also skips Discard; only a reset that rests on the request's change from 0 to
  // 1 alone calls it.
  if (reset && !std::exchange(engine.refresh_requested, false)) job.Discard();
  stream.previous_request = request;

  if (job.IsRunning()) return;
  job.Join();
  if (request != 0) {
    // An earlier map stays in use when this job delivers none, while the status is replaced either
    // way.
    stream.has_estimate |= job.Collect(stream.estimate);
    stream.collected_status = job.status();
    if (aux) return job.Start(main, *aux, engine.faces, reset);
  }
  // No job was started that could carry the reset, and the refresh flag is already cleared, so the
  // reset would be lost if it were not applied here.
  if (reset) job.ResetEstimator();
}

// A point inside the frame wins over the rectangle. A negative edge means that there is no
// rectangle, and then no level is returned. One scale, taken from the widths, serves both axes: a
// frame 1920 wide over a map 320 wide gives 6.
std::optional<int> FocusLevel(const VideoEngine& engine, Size frame, Point point) {
  const ConstPlane8 map = engine.stream->estimate.map;
  if (Rect::Of(frame).Contains(point)) {
    return VideoEngine_FocusAtPoint(map, point, static_cast<float>(frame.width) / map.width);
  }
  const FocusRect& rect = engine.focus_rect;
  if (std::min({rect.left, rect.top, rect.right, rect.bottom}) < 0) return std::nullopt;
  return VideoEngine_FocusInRect(map, frame, rect);
}

Status RenderFrame(VideoEngine& engine, const ImageDescriptor& main, const ImageDescriptor& out,
                   const VideoFrameParams& params) {
  VideoStream& stream = *engine.stream;
  if (stream.has_estimate) {
    const bool blurs = params.level >= 1 && stream.collected_status != EstimateStatus::kFlatScene;
    const auto focus = blurs ? FocusLevel(engine, SizeOf(main), params.focus) : std::nullopt;
    if (!focus) {
      stream.renderer.NoteSharpFrame();
    } else if (stream.estimate.HasRange()) {
      return stream.renderer.Render(engine.settings, stream.estimate, *focus,
                                    std::min(params.level, kMaxBlurLevel), main, out);
    }
  }
  VideoEngine_ImageCopy(out, main);
  return Status::kOk;
}

// The final cast passes the remaining codes on by number, so their values have to agree between
// the two enums. A map without spread is reported ahead of them.
Status DepthStatus(const VideoStream& stream) {
  if (stream.collected_status == EstimateStatus::kNotRectified) return Status::kRectificationFailed;
  if (stream.collected_status == EstimateStatus::kFlatScene) return Status::kNoDisparity;
  if (stream.has_estimate && !stream.estimate.has_spread) return Status::kNoDepthSpread;
  return static_cast<Status>(stream.collected_status);
}

}  // namespace

Status VideoEngine_CheckFrames(const VideoEngine& engine, const ImageDescriptor& main,
                               const ImageDescriptor* aux, const ImageDescriptor& out) {
  bool fit =
      IsMainFrame(main) && Alike(out, main) && IsWellFormed(out) && (!aux || IsAuxFrame(*aux));
  if (fit && engine.stream) {
    const DepthJob& job = engine.stream->job;
    fit = Alike(main, job.main_copy()) && (!aux || SizeOf(*aux) == SizeOf(job.aux_copy()));
  }
  return fit ? Status::kOk : Status::kInvalidArgument;
}

Status VideoEngine_Process(VideoEngine& engine, const ImageDescriptor& main,
                           const ImageDescriptor* aux, const ImageDescriptor& out,
                           const VideoFrameParams& params) {
  RETURN_IF_ERROR(VideoEngine_CheckFrames(engine, main, aux, out));
  if (!engine.stream) {
    if (!aux) return Status::kWrongState;
    RETURN_IF_ERROR(OpenStream(engine, main, *aux));
    // Counts the opening request as already seen, so a stream that opens with 1 does not start
    // over at once.
    engine.stream->previous_request = params.focus_request;
  }
  if (out.plane[0] == main.plane[0]) RETURN_IF_ERROR(engine.stream->renderer.AllowInPlace());

  DriveDepthJob(engine, main, aux, params.focus_request);
  RETURN_IF_ERROR(RenderFrame(engine, main, out, params));
  return DepthStatus(*engine.stream);
}

}  // namespace lumiset
