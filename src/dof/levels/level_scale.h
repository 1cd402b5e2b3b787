// From the distance in depth between a pixel and the focus to its level of blur.
#pragma once

#include "dof/planes.h"
#include "dof/settings.h"
#include "filters/percentiles.h"

namespace lumiset {

// Of one render. Distances are in normalised depth.
struct LevelScale {
  int focus = 0;
  ByteTable curve = {};  // the level at each distance

  int top = 0;    // the level at the far end of the scene, or the near end if that is higher
  int base = 0;   // up to this level a pixel stays sharp
  int limit = 0;  // the distance at that level

  // In front of the focus, distances are first scaled by near_scale / 32, and their levels then by
  // near_gain / 16 up to near_cap.
  int near_scale = 32;
  int near_gain = 16;
  int near_cap = 0;

  bool BlursAnything() const { return top > base; }

  // The levels to a layer if the range is divided into that many.
  float Step(int layers) const {
    return static_cast<float>(top - base) / static_cast<float>(layers);
  }
};

// `depth_range` is that of the scene; the focus may lie outside it.
LevelScale ComputeLevelScale(Percentiles depth_range, int focus, const DofSettings& settings);

// Three functions of each pixel's depth.
struct LevelPlanes {
  Plane8 level;      // at least 1
  Plane8 near;       // 127 at and in front of the focus, falling to 0 behind it
  Plane8 closeness;  // 126 at the focus, falling to 1 on either side
};

Status DofLayer_LevelCurves_Parallel(ParallelEngine* pool, ConstPlane8 depth,
                                     const LevelScale& scale, const LevelPlanes& out);

}  // namespace lumiset
