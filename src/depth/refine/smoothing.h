// The last touch of every step that changes the map.
#pragma once

#include "filters/domain_transform.h"

namespace lumiset {

// Evens out small steps in place, and keeps the edges of objects.
inline Status SmoothMap(ParallelEngine* pool, Plane8 map) {
  constexpr float kSpatialSigma = 16;
  constexpr float kRangeSigma = 8;
  return DomainTransformFilter(pool, map, 1, kProcessHeap, kSpatialSigma, kRangeSigma);
}

}  // namespace lumiset
