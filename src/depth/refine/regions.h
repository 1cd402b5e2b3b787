// Connected regions of masks and of coarsely quantised maps. All regions are 8-connected.
#pragma once

#include "filters/flood_fill.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// What the regions of a mask become as they are visited.
inline constexpr uint8_t kVisited = 128;

// Fills each region of 255 with kVisited, in raster order, and calls `visit(seed, stats)`, which
// returns a Status and may fill the region again.
template <typename Visit>
Status ForEachMarkedRegion(Plane8 mask, SpanQueue& queue, const Visit& visit) {
  for (int y : mask.Rows()) {
    for (int x = 0; x < mask.width; ++x) {
      if (mask.At(x, y) != 255) continue;
      FloodFillStats stats;
      RETURN_IF_ERROR(
          FloodFill_Scanline(mask, {x, y}, kVisited, Connectivity::kEight, queue, &stats));
      RETURN_IF_ERROR(visit(Point{x, y}, stats));
    }
  }
  return Status::kOk;
}

// Counts the regions of 255 that have more than 300 pixels, and leaves all of them kVisited.
Status CountLargeRegions(Plane8 mask, int& count);

// Numbers from 1 the `count` (9 at most) equal parts of [low, high]; values beyond that range
// belong to its first or last part.
Status QuantiseLevels_Parallel(ParallelEngine* pool, ConstPlane8 map, Plane8 levels, int low,
                               int high, int count);

// Both ends included.
struct AreaRange {
  int least;
  int most;
};

// Clears the pixels of `map` whose region of `levels` (1 to `count`) has an area in the range. The
// level planes are used up.
Status LevelRegionFilter(Plane8 levels, int count, AreaRange areas, Plane8 map);

// The same where both of two quantisations agree, so that a region that merely straddles a
// threshold survives.
Status LevelRegionFilterPair(ParallelEngine* pool, Plane8 levels_a, int count_a, Plane8 levels_b,
                             int count_b, AreaRange areas, Plane8 map);

}  // namespace lumiset
