// One frame of a stream: keeping the depth job going, and rendering with its latest map.
#pragma once

#include <cstdint>

#include "video/video_engine.h"

namespace lumiset {

inline constexpr Point kNoFocusPoint = {-1, -1};

struct VideoFrameParams {
  Point focus = kNoFocusPoint;  // outside the frame, the engine's focus rectangle takes its place
  int level = 0;                // clamped to 0 to 100
  uint64_t focus_request = 0;   // 0 freezes the estimate; a change from 0 to 1 starts it over
};

// kInvalidArgument unless the frames can be read and written, have formats that the engine takes,
// and fit each other and those of the first frame. `aux` may be null.
Status VideoEngine_CheckFrames(const VideoEngine& engine, const ImageDescriptor& main,
                               const ImageDescriptor* aux, const ImageDescriptor& out);

// Renders `main` into `out`, which may share its planes, or copies it where there is nothing to
// blur. Never waits for a running job. Without `aux`, no new job is started.
//
// `out` is not written for kInvalidArgument, kOutOfMemory and kWrongState (a first frame without
// `aux`); a first frame that fails so leaves the engine as it was. Every other status tells of the
// last depth job that was collected: kRectificationFailed (the previous map stays in use),
// kNoDisparity (`out` is a copy), kNoDepthSpread, or the estimator's own code.
Status VideoEngine_Process(VideoEngine& engine, const ImageDescriptor& main,
                           const ImageDescriptor* aux, const ImageDescriptor& out,
                           const VideoFrameParams& params);

}  // namespace lumiset
