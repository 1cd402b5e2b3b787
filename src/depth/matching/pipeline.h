// The local matcher: costs summed over cross-based support regions, at a reduced scale.
#pragma once

#include "base/buffer.h"
#include "base/faces.h"
#include "depth/confidence.h"
#include "depth/matching/params.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

struct PipelineInput {
  ConstPlane8 main_luma;
  ConstPlane8 aux_luma;          // of the same size
  ConstChromaPlane main_chroma;  // V, U, at half that size
  FaceArrays faces;
  bool face_refine = false;  // rescues doubtful pixels on faces, and leaves the others' disparities
  int step = 2;              // one pixel is matched for each block of this side, 1 to 4
};

// The caller's planes, of the lumas' size. Rows and columns beyond the last whole block repeat it.
struct PipelineOutput {
  Plane<int16_t> disparity;  // in 1/16 pixel; SearchRange::Invalid() where there is none
  WeightPlane weights;
  Plane8 texture;
  Plane8 ambiguous;  // 255 where another disparity was nearly as good
};

// kInvalidArgument, before anything is allocated, for planes that are missing or of other sizes and
// for settings out of range; kUnusableScene if the views are not wider than the range is long.
Status StereoPipeline_Run(ParallelEngine* pool, MemContext mem, const PipelineInput& input,
                          const StereoParams& params, const PipelineOutput& output);

// A generous bound on the bytes that the pipeline takes from `mem`.
size_t StereoPipeline_BufferSize(Size size, int step, const StereoParams& params);

}  // namespace lumiset
