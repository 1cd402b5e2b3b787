// Filling the holes of a map, the pixels at or above a threshold, from the valid pixels around
// them.
#pragma once

#include "base/plane.h"

namespace lumiset {

// The longest hole that is bridged between two valid pixels, and how far a valid pixel near an
// edge of the map is spread over the gap beyond it.
inline constexpr int kLongestBridgedHole = 50;
inline constexpr int kEdgeGapSearch = 10;

// Holes of up to kLongestBridgedHole pixels between two valid pixels take the larger of the two,
// first along columns, then along rows. A row run keeps a column's value where that came from a
// nearer anchor; `dist` holds the column distances for that. The map's outer rows and columns
// become holes first, and gaps at its edges take the nearest valid value within kEdgeGapSearch.
// `mask` marks the caller's holes with any value but 0 and is then rebuilt from the map: 255 for a
// hole, else 0. The planes have one size.
void HoleFill_RunLength(Plane8 map, Plane8 mask, Plane8 dist, int threshold);

}  // namespace lumiset
