/*
 * Dilates the map three times, erodes it three times, and then counts the large regions where the
 * result differs from the map.
 */
#include "depth/subject/closing.h"

#include "depth/refine/regions.h"
#include "depth/repeat_filter.h"
#include "filters/masks.h"

namespace lumiset {

Status CloseMap(ParallelEngine* pool, ConstPlane8 map, int tolerance, Plane8 closed, bool& busy) {
  constexpr int kBusyRegions = 4;
  constexpr MorphologyFilter kDilate = MaxFilterRound9x9_Parallel;
  constexpr MorphologyFilter kErode = MinFilterRound9x9_Parallel;
  PlaneBuffer<uint8_t> scratch;
  RETURN_IF_ERROR(scratch.Allocate(kProcessHeap, map.size()));
  // Three dilations of radius 4 reach 12 pixels each way, hence the 25 pixels across, and three
  // erosions bring wide shapes back to their size.
  RETURN_IF_ERROR(FilterTwice(pool, kDilate, map, scratch, closed));
  RETURN_IF_ERROR(FilterTwice(pool, kDilate, kErode, closed, scratch, closed));
  RETURN_IF_ERROR(FilterTwice(pool, kErode, closed, scratch, closed));

  int regions = 0;
  RETURN_IF_ERROR(AbsDiffMask(pool, kFilterBands, closed, map, scratch, tolerance));
  RETURN_IF_ERROR(CountLargeRegions(scratch, regions));
  busy = regions >= kBusyRegions;
  return Status::kOk;
}

}  // namespace lumiset
