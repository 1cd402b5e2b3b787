/*
 * Fills short runs of holes from the valid pixels at their ends, down the columns and then along
 * the rows. The mask is not updated while bridging, so the row pass still sees column-filled
 * pixels as holes and weighs them against its own value by the distance to the anchor, the end
 * with the larger value. The column distances have to be measured first, from the caller's mask
 * and the map before its border is overwritten.
 */
#include "depth_map_estimator/image_process/hole_fill.h"

#include <algorithm>
#include <cstdlib>

namespace lumiset {
namespace {

// Written into the map as well as the mask, so `threshold` must be at most 255 for the border to
// count as holes.
constexpr uint8_t kHole = 255;

// Calls `bridge(first, end)` for every run of holes among positions 0..length - 1 that does not
// start at 0, ends at a valid position and is no longer than kLongestBridgedHole.
template <typename IsHole, typename Bridge>
void ForEachBridgedRun(int length, const IsHole& is_hole, const Bridge& bridge) {
  int p = 0;
  while (p < length) {
    if (!is_hole(p)) {
      ++p;
      continue;
    }
    const int first = p;
    while (p < length && is_hole(p)) ++p;
    const int run = p - first;
    if (first > 0 && p < length && run <= kLongestBridgedHole) bridge(first, p);
  }
}

// A line of the map: along a column or a row.
struct Line {
  Plane8 plane;
  bool along_column;
  int index;

  uint8_t& operator[](int p) const {
    return along_column ? plane.At(index, p) : plane.At(p, index);
  }
  int length() const { return along_column ? plane.height : plane.width; }
};

// The first valid value near each end is spread over the gap between it and that end.
void FillEdgeGaps(Line map, int threshold) {
  const int length = map.length();
  for (int r = 0; r < std::min(kEdgeGapSearch, length); ++r) {
    // Pixels passed over on the way are all holes, so no valid value is overwritten. With none
    // valid within kEdgeGapSearch the gap stays.
    if (map[r] >= threshold) continue;
    for (int p = 0; p < r; ++p) map[p] = map[r];
    break;
  }
  for (int r = length - 1; r >= std::max(length - kEdgeGapSearch, 0); --r) {
    if (map[r] >= threshold) continue;
    for (int p = r; p <= std::min(r + kLongestBridgedHole, length - 1); ++p) map[p] = map[r];
    break;
  }
}

void MeasureColumnDistances(ConstPlane8 map, ConstPlane8 mask, Plane8 dist) {
  FillPlane(dist, 0);
  for (int x = 0; x < map.width; ++x) {
    ForEachBridgedRun(
        map.height, [&](int y) { return mask.At(x, y) != 0; },
        [&](int first, int end) {
          // The larger end is the anchor, the upper one in a tie. A bridged run has at most 50
          // pixels, so the distance fits a byte.
          const int anchor = map.At(x, first - 1) >= map.At(x, end) ? first - 1 : end;
          for (int y = first; y < end; ++y)
            dist.At(x, y) = static_cast<uint8_t>(std::abs(y - anchor));
        });
  }
}

void MarkBorderAndHoles(Plane8 map, Plane8 mask, int threshold) {
  std::fill_n(map.Row(0), map.width, kHole);
  std::fill_n(map.Row(map.height - 1), map.width, kHole);
  for (int y : map.Rows()) {
    map.At(0, y) = kHole;
    map.At(map.width - 1, y) = kHole;
    for (int x = 0; x < map.width; ++x) mask.At(x, y) = map.At(x, y) < threshold ? 0 : kHole;
  }
}

void BridgeColumns(Plane8 map, ConstPlane8 mask, int threshold) {
  for (int x = 0; x < map.width; ++x) {
    const Line column = {map, true, x};
    // The last row is a hole since MarkBorderAndHoles, so a run that reaches it has no valid end
    // and is left to FillEdgeGaps.
    ForEachBridgedRun(
        map.height - 1, [&](int y) { return mask.At(x, y) != 0; },
        [&](int first, int end) {
          const uint8_t value = std::max(column[first - 1], column[end]);
          for (int y = first; y < end; ++y) column[y] = value;
        });
    FillEdgeGaps(column, threshold);
  }
}

void BridgeRows(Plane8 map, ConstPlane8 mask, ConstPlane8 dist, int threshold) {
  for (int y : map.Rows()) {
    const Line row = {map, false, y};
    ForEachBridgedRun(
        map.width - 1, [&](int x) { return mask.At(x, y) != 0; },
        [&](int first, int end) {
          const uint8_t left = row[first - 1], right = row[end];
          const uint8_t value = std::max(left, right);
          const int anchor = left == value ? first - 1 : end;
          for (int x = first; x < end; ++x) {
            if (row[x] >= threshold) {
              row[x] = value;
            } else if (std::abs(x - anchor) < dist.At(x, y)) {
              // With a column distance of 5, a row anchor 3 away lets the larger of the two values
              // in, while one 5 or more away leaves the column's. A distance of 0 always leaves
              // it.
              row[x] = std::max(row[x], value);
            }
          }
        });
    FillEdgeGaps(row, threshold);
  }
}

}  // namespace

void HoleFill_RunLength(Plane8 map, Plane8 mask, Plane8 dist, int threshold) {
  if (map.Empty()) return;
  MeasureColumnDistances(map, mask, dist);
  MarkBorderAndHoles(map, mask, threshold);
  BridgeColumns(map, mask, threshold);
  BridgeRows(map, mask, dist, threshold);
}

}  // namespace lumiset
