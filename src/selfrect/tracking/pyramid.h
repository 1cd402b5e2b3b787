// The tracker's image pyramid, whose levels can be read a window's length beyond their edges.
#pragma once

#include <optional>
#include <vector>

#include "parallel/parallel_engine.h"
#include "selfrect/border.h"

namespace lumiset {

// The Scharr derivatives of a level, with the same border as the level.
struct LevelDerivatives {
  Status Compute(ParallelEngine* pool, MemContext context, ConstPlane8 image, Size window,
                 BorderFill border);

  PaddedPlane<int16_t> dx;
  PaddedPlane<int16_t> dy;
};

struct TrackerLevel {
  ConstPlane8 image;  // in `image_storage`, or the caller's own
  PaddedPlane<uint8_t> image_storage;
  std::optional<LevelDerivatives> derivatives;
};

// Level 0 is the image; each next one has half the size, rounded up.
using TrackerPyramid = std::vector<TrackerLevel>;

struct PyramidOptions {
  Size window = {21, 21};
  int max_level = 3;
  bool with_derivatives = false;
  BorderFill image_border = BorderFill::kMirror;
  BorderFill derivative_border = BorderFill::kZeros;

  // What can be read around the image. If that holds a window's border, level 0 is not a copy.
  Size image_margin;
};

// Builds levels up to `max_level`, but none that is not larger than the window both ways.
Status PyrLK_BuildPyramid(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                          const PyramidOptions& options, TrackerPyramid& pyramid);

// Every second pixel of `src` blurred by (1 4 6 4 1) / 16 both ways, mirrored at the edges.
// `dst` has half the size, rounded up.
Status PyrDown_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst);

// 32 times the derivatives of `src`, by the Scharr operator, mirrored at the edges.
Status ScharrDeriv(ParallelEngine* pool, ConstPlane8 src, Plane<int16_t> dx, Plane<int16_t> dy);

}  // namespace lumiset
