// The level planes of a whole picture: smoothed, and brought to the working size.
#pragma once

#include "dof/levels/level_scale.h"

namespace lumiset {

struct LevelMapInputs {
  ConstPlane8 depth;        // normalised, at the disparity map's size
  ConstPlane8 region_mask;  // around the edges in depth, at the working size
  const LevelScale& scale;
  int layer_count = 0;
  bool halve_step = false;  // smooth from half as far above the base
};

// Work planes come from `context`.
Status DofRenderer_ComputeLevelMap(MemContext context, ParallelEngine* pool,
                                   const LevelMapInputs& in, const LevelPlanes& out);

}  // namespace lumiset
