// Puts grain back into the blurred parts, which would otherwise look unnaturally clean beside the
// sharp ones.
#pragma once

#include "dof/planes.h"
#include "dof/settings.h"

namespace lumiset {

struct GrainInputs {
  ConstPlane8 source;  // the sharp luma, with even sides

  // At half size. A pixel counts as blurred if its level is above the lowest or its mask is not 0.
  ConstPlane8 levels;
  ConstPlane8 mask;
  int level_base = 0;

  bool full_size_noise = false;  // or half-size noise, enlarged
};

// Adds grain to the rendered luma; the same inputs give the same grain. Settings out of range add
// none. Work planes come from `context`.
Status GrainFilter(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                   const GrainInputs& in, Plane8 rendered);

}  // namespace lumiset
