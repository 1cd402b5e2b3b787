// Two steps on the coarse map between the winner selection and its enlargement.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Regions of equal level beyond this many are left as they are.
inline constexpr uint32_t kMaxCleanedRegions = 20000;

// Splits the map (levels 0 to levels - 1) into regions of one level, and gives each region that it
// distrusts the confidence-weighted level of its trusted neighbours: lone pixels, small flat
// islands and levels stuck at either end of the range. All planes have one size. A map of more than
// kMaxCleanedRegions regions is left as it is; kOutOfMemory leaves it too.
Status DisparityMap_RegionCleanup(MemContext context, ConstPlane8 intensity, Plane8 map,
                                  ConstPlane8 confidence, int levels);

// What the previous job left for the next.
struct MapHistory {
  ConstPlane8 map;
  Plane<const Pixel3> color;
};

// Pulls each level of a map of 0 to 255 toward the history's levels around where the pixel was
// before the picture moved by `shift` (in grid pixels, cut toward 0), weighted by how alike the
// colours are. `weight` is the current level's share: 1 keeps it. All planes have one size.
void DisparityMap_TemporalBlend(float shift_x, float shift_y, float weight, Plane8 map,
                                Plane<const Pixel3> color, const MapHistory& history);

// For quarter turns only: clears `mask` where the level rises by `step` or more a row for up to 9
// rows below, as on a surface that slopes away along the baseline.
void DisparityMap_SlopeMask(ConstPlane8 map, Plane8 mask, int step, int rotation);

}  // namespace lumiset
