// The bright spots that are to outweigh their surroundings, and so become disks of light.
#pragma once

#include "dof/planes.h"

namespace lumiset {

// 0 but for the brightest `spread` percent of the luma range (more in a bright picture), over which
// it rises as a parabola to `gain`. The planes have sides of at least 2.
Status Highlight_RemapLuma(ParallelEngine* pool, ConstPlane8 luma, int spread, int gain,
                           Plane8 highlights);

// What makes a highlight a spot.
struct SpotLimits {
  int spot_area_count = 0;       // its least area
  float spot_area_fraction = 0;  // its greatest, as a share of the picture

  // And the limits of the bright region in which it lies.
  int bright_threshold = 0;
  float bright_area_factor = 0;  // its greatest area over the spot's
  float max_aspect = 0;
  float min_fill = 0;  // of its bounding box
};

// Lowers to `keep_level` the highlights that are not spots. Work planes come from `context`.
Status Highlight_SelectSpots(MemContext context, ParallelEngine* pool, ConstPlane8 luma,
                             const SpotLimits& limits, uint8_t keep_level, Plane8 highlights);

}  // namespace lumiset
