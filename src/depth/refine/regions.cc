/*
 * Finds connected regions by flood filling them in place with marker values. For the level
 * filters, a map is first quantised to levels from 1 up, regions whose area falls in the range are
 * then set to 0 in the level planes, and last the map is cleared where those planes hold 0.
 */
#include "depth/refine/regions.h"

#include "base/saturate.h"
#include "depth/repeat_filter.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kLargeRegionPixels = 301;
constexpr int kMaxLevels = 9;

void QuantiseLevels_Rows(ConstPlane8 map, Plane8 levels, int low, int high, int count,
                         RowRange rows) {
  for (int y : rows) {
    const uint8_t* in = map.Row(y);
    uint8_t* __restrict out = levels.Row(y);
    std::fill_n(out, map.width, 1);
    for (int i = 1; i < count; ++i) {
      // With `low` 0, `high` 90 and a count of 3 the thresholds are 30 and 60, so 59 becomes 2,
      // and anything from 60 up becomes 3.
      const uint8_t threshold = ClampToByte((low * (count - i) + high * i) / count);
      for (int x = 0; x < map.width; ++x) out[x] += in[x] >= threshold;
    }
  }
}

void LimitTo(Plane8 plane, uint8_t most) {
  for (int y : plane.Rows()) {
    uint8_t* row = plane.Row(y);
    for (int x = 0; x < plane.width; ++x) row[x] = std::min(row[x], most);
  }
}

// Regions in the range become 0. A region is measured by filling it with a label that no neighbour
// has, so that it alone can be filled again; when the labels run out, the old ones are merged.
Status EraseRegions(Plane8 levels, int count, AreaRange areas) {
  // Values above `count` mark regions that were measured and kept. For a count of 9, 10 holds the
  // merged ones, and 11 to 255 are the labels.
  const int merged = count + 1;
  int label = merged + 1;
  SpanQueue queue;
  for (int y : levels.Rows()) {
    const uint8_t* row = levels.Row(y);
    for (int x = 0; x < levels.width; ++x) {
      // Skips erased pixels and the rest of regions already measured, so each region is measured
      // once, from its first pixel in raster order.
      if (row[x] == 0 || row[x] > count) continue;
      FloodFillStats stats;
      RETURN_IF_ERROR(
          FloodFill_Scanline(levels, {x, y}, label, Connectivity::kEight, queue, &stats));
      if (stats.count >= areas.least && stats.count <= areas.most) {
        // An erased region leaves its label free for the next one, so only kept regions use labels
        // up.
        RETURN_IF_ERROR(FloodFill_Scanline(levels, {x, y}, 0, Connectivity::kEight, queue));
      } else if (++label > 255) {
        LimitTo(levels, merged);
        label = merged + 1;
      }
    }
  }
  return Status::kOk;
}

void ClearWhereBothErased(ConstPlane8 levels_a, ConstPlane8 levels_b, Plane8 map) {
  for (int y : map.Rows()) {
    const uint8_t* a = levels_a.Row(y);
    const uint8_t* b = levels_b.Row(y);
    uint8_t* __restrict out = map.Row(y);
    for (int x = 0; x < map.width; ++x) out[x] = (a[x] | b[x]) != 0 ? out[x] : 0;
  }
}

}  // namespace

Status CountLargeRegions(Plane8 mask, int& count) {
  count = 0;
  SpanQueue queue;
  return ForEachMarkedRegion(mask, queue, [&](Point, const FloodFillStats& stats) {
    count += stats.count >= kLargeRegionPixels;
    return Status::kOk;
  });
}

Status QuantiseLevels_Parallel(ParallelEngine* pool, ConstPlane8 map, Plane8 levels, int low,
                               int high, int count) {
  return ForEachBand(pool, kFilterBands, map.height, [&](RowRange rows) {
    QuantiseLevels_Rows(map, levels, low, high, std::min(count, kMaxLevels), rows);
  });
}

Status LevelRegionFilter(Plane8 levels, int count, AreaRange areas, Plane8 map) {
  RETURN_IF_ERROR(EraseRegions(levels, count, areas));
  ClearWhereBothErased(levels, levels, map);
  return Status::kOk;
}

Status LevelRegionFilterPair(ParallelEngine* pool, Plane8 levels_a, int count_a, Plane8 levels_b,
                             int count_b, AreaRange areas, Plane8 map) {
  // Each task fills its own plane with its own queue, so the two planes must not overlap.
  RETURN_IF_ERROR(ForEachTask(pool, 2, [&](int which) {
    return which == 0 ? EraseRegions(levels_a, count_a, areas)
                      : EraseRegions(levels_b, count_b, areas);
  }));
  ClearWhereBothErased(levels_a, levels_b, map);
  return Status::kOk;
}

}  // namespace lumiset
