/*
 * Cleans a raw disparity map in place, in steps that each rely on the one before. The optional
 * solver smooths first, then a colour guide, if given, helps to clear false values and fill holes.
 * What is still empty is filled along rows before the median and the final smoothing.
 */
#include "depth/disparity_refine.h"

#include "depth/levels/level_map.h"
#include "depth/refine/hole_fill.h"
#include "depth/refine/regions.h"
#include "depth/refine/smoothing.h"
#include "depth/repeat_filter.h"
#include "filters/median.h"

namespace lumiset {
namespace {

constexpr AreaRange kStrayAreas = {16, 400};
constexpr int kFillRadius = 15;
constexpr int kFillColourThreshold = 16;
constexpr int kMedianSize = 7;

// Bytes 0, 40 and 90 less 1 wrap to 255, 39 and 89, which gives 40 to 90. A map of nothing but
// holes gives low 255 and high 0.
MapRange RangeWithoutHoles(ConstPlane8 map) {
  uint8_t below_low = 254, high = 0;  // taking 1 away turns a hole into the greatest byte
  for (int y : map.Rows()) {
    const uint8_t* row = map.Row(y);
    for (int x = 0; x < map.width; ++x) {
      below_low = std::min<uint8_t>(below_low, row[x] - 1);
      high = std::max(high, row[x]);
    }
  }
  return {below_low + 1, high};
}

void ClearBelow(Plane8 map, uint8_t least) {
  for (int y : map.Rows()) {
    uint8_t* row = map.Row(y);
    for (int x = 0; x < map.width; ++x) row[x] = row[x] < least ? 0 : row[x];
  }
}

Status ClearStrayRegions(ParallelEngine* pool, Plane8 map) {
  PlaneBuffer<uint8_t> quarters, fifths;
  RETURN_IF_ERROR(quarters.Allocate(kProcessHeap, map.size()));
  RETURN_IF_ERROR(fifths.Allocate(kProcessHeap, map.size()));
  // Holes are left out of the range, since their zeros would stretch the steps down to 0.
  const MapRange range = RangeWithoutHoles(map);
  // Cutting the same range into 4 and into 5 levels puts the steps at different values, so a
  // surface split by one may be whole in the other.
  RETURN_IF_ERROR(QuantiseLevels_Parallel(pool, map, quarters, range.low, range.high, 4));
  RETURN_IF_ERROR(QuantiseLevels_Parallel(pool, map, fifths, range.low, range.high, 5));
  return LevelRegionFilterPair(pool, quarters, 4, fifths, 5, kStrayAreas, map);
}

Status MedianInPlace(ParallelEngine* pool, Plane8 map) {
  // The median filter refuses a plane that is narrower than its radius.
  if (std::min(map.width, map.height) < kMedianSize / 2) return Status::kOk;
  // The median reads from a copy, so that results already written do not enter later windows.
  PlaneBuffer<uint8_t> copy;
  RETURN_IF_ERROR(copy.Allocate(kProcessHeap, map.size()));
  CopyPlane<uint8_t>(map, copy);
  return Median_Parallel(pool, kFilterBands, copy, map, kMedianSize);
}

}  // namespace

Status DisparityRefine(ParallelEngine* pool, const BilateralSolver* solver,
                       Plane<const Pixel3> guide, ConstWeightPlane confidence, Plane8 map) {
  if (map.Empty() || (!guide.Empty() && guide.size() != map.size())) {
    return Status::kInvalidArgument;
  }
  // Must be read before the solver changes the map. If the nearest match is 90, the cut further
  // down makes holes of values below 60.
  const int nearest = RangeWithoutHoles(map).low;
  if (solver) RETURN_IF_ERROR(BilateralSolver_Run(pool, solver, confidence, map));
  if (!guide.Empty()) {
    // Where the solver had only holes to go by, it leaves values nearer than anything matched.
    ClearBelow(map, 2 * nearest / 3);
    RETURN_IF_ERROR(ClearStrayRegions(pool, map));
    // Comes after the stray regions are cleared, so that the holes they leave are filled by colour
    // too.
    RETURN_IF_ERROR(
        DisparityHoleFill_Parallel(pool, map, guide, map, kFillRadius, kFillColourThreshold));
  }
  // No zeros may be left for the median, which would take them for very near values.
  FillHolesAlongRows(map);
  RETURN_IF_ERROR(MedianInPlace(pool, map));
  return SmoothMap(pool, map);
}

}  // namespace lumiset
