// The state of one video stream. All of it belongs to the caller's thread, but for the depth job.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "calibration/records.h"
#include "cvp/matcher_job.h"
#include "parallel/parallel_engine.h"
#include "video/depth_job.h"
#include "video/render/frame_renderer.h"
#include "video/render/settings.h"

namespace lumiset {

inline constexpr FocusRect kNoFocusRect = {-1, -1, -1, -1};

// What the first frame creates, for frames of its sizes and format.
struct VideoStream {
  DepthJob job;
  FrameRenderer renderer;

  DepthEstimate estimate;  // what frames are rendered with, once `has_estimate`
  bool has_estimate = false;
  EstimateStatus collected_status = EstimateStatus::kOk;  // of the last job, whatever its outcome
  uint64_t previous_request = 0;
};

struct VideoEngine {
  MemContext context = kProcessHeap;
  PoolOwner band_pool;
  PoolOwner job_pool;

  // Read by the first frame only.
  std::optional<CaliRecord> calibration;
  std::optional<CameraInfoRecord> camera_info;
  int rotation = 3;  // in quarter turns

  RenderSettings settings;
  FocusRect focus_rect = kNoFocusRect;  // for frames without a focus point
  FaceTable faces;
  bool refresh_requested = false;

  std::unique_ptr<VideoStream> stream;  // after the pools, so that its job ends before they do
};

// Destroying the engine waits for its depth job.
Status VideoEngine_Create(MemContext context, std::unique_ptr<VideoEngine>& out);

// Waits for the depth job, if one is pending, and then releases the engine. Null is left alone.
Status VideoEngine_Destroy(std::unique_ptr<VideoEngine>& engine);

inline void VideoEngine_SetCali(VideoEngine& engine, const CaliRecord& calibration) {
  engine.calibration = calibration;
}
inline void VideoEngine_SetCameraInfo(VideoEngine& engine, const CameraInfoRecord& info) {
  engine.camera_info = info;
}
inline void VideoEngine_SetRotation(VideoEngine& engine, int quarter_turns) {
  engine.rotation = quarter_turns;
}
inline void VideoEngine_SetFocusRect(VideoEngine& engine, const FocusRect& rect) {
  engine.focus_rect = rect;
}
inline void VideoEngine_SetFaces(VideoEngine& engine, const FaceSet& faces) {
  engine.faces = FaceTable::CopyOf(faces);
}

// Has the estimator start over, on the next frame that finds no job pending.
inline void VideoEngine_RequestRefresh(VideoEngine& engine) { engine.refresh_requested = true; }

// The engine's own version, which is not the library's.
VersionInfo VideoEngine_Version();

}  // namespace lumiset
