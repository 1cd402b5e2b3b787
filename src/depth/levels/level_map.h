// From the matcher's disparities to 8-bit maps, without the values that cannot be right.
//
// A level grows with the disparity, from 1. A map holds 255 - level, and 0 for no value.
#pragma once

#include <span>

#include "depth/confidence.h"
#include "parallel/parallel_engine.h"
#include "selfrect/match_record.h"

namespace lumiset {

// What to search, for tracked corners whose disparities span a given range.
struct SearchPlan {
  int shift = 0;  // pixels by which the auxiliary view moves left, so that all are positive
  int count = 0;  // disparities, from 0: a multiple of 16 from 32 to 128
  int low = 0;    // the plausible ones after the shift, in 1/16 pixel
  int high = 0;
};

// For a pair whose tracked corners lie from `min_disparity` to `max_disparity` pixels apart.
SearchPlan PlanSearch(int min_disparity, int max_disparity);

// Sets to 0 the weights of implausible disparities. If large parts of the picture have no tracked
// corner, nothing is known about them and they are spared.
void DistrustImplausible(Plane<const int16_t> disparity, const SearchPlan& plan,
                         std::span<const MatchRecord> matches, WeightPlane weights);

struct LevelMapPlanes {
  Plane8 map;         // out
  Plane8 raw_levels;  // out: of all pixels, whatever their weight; 0 below level 1
  WeightPlane weights;
};

// The least and greatest value of a map.
struct MapRange {
  int low = 255;
  int high = 0;
};

// Makes the map of the pixels that have a weight (of all with `keep_doubtful`), less stray clusters
// of levels and what cannot be right at the left border; those lose their weights too. `range` is
// that of the columns in which every disparity could be searched. kUnusableScene if it is flat.
Status MakeLevelMap(ParallelEngine* pool, Plane<const int16_t> disparity, const SearchPlan& plan,
                    bool keep_doubtful, const LevelMapPlanes& planes, MapRange& range);

// Turns `raw` from levels into a map of the values inside `range`. In the first `border` columns it
// keeps only the pixels that `map` has.
Status ClipRawMap(ParallelEngine* pool, ConstPlane8 map, int border, MapRange range, Plane8 raw);

}  // namespace lumiset
