// From the working pair to its raw disparities: self-rectification, then the stereo core.
#pragma once

#include "depth/stereo_core.h"
#include "still/capture/input_planes.h"

namespace lumiset {

struct DepthStageSettings {
  ParallelEngine* rectify_pool = nullptr;
  ParallelEngine* match_pool = nullptr;
  float focal_length = 0;  // in pixels of the pair
  int cost_mode = 1;
  bool face_refine = false;
  FaceArrays faces;
};

// Fills the planes of `output`, which have the size of the main view and line up with it. Its
// working memory is one block for the duration of the call. kUnusableScene for a pair that cannot
// be aligned or has no depth.
Status DepthStage(const DepthStageSettings& settings, const WorkingPair& pair,
                  StereoOutput& output);

}  // namespace lumiset
