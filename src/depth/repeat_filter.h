// Wide dilations and erosions from narrow ones.
#pragma once

#include "filters/morphology.h"

namespace lumiset {

// The strips that the depth stages ask of a filter.
inline constexpr int kFilterBands = 8;

using MorphologyFilter = Status (*)(ParallelEngine*, int, ConstPlane8, Plane8);

// Applies `first`, then `second`. `dst` may be `src`.
inline Status FilterTwice(ParallelEngine* pool, MorphologyFilter first, MorphologyFilter second,
                          ConstPlane8 src, Plane8 scratch, Plane8 dst) {
  RETURN_IF_ERROR(first(pool, kFilterBands, src, scratch));
  return second(pool, kFilterBands, scratch, dst);
}

inline Status FilterTwice(ParallelEngine* pool, MorphologyFilter filter, ConstPlane8 src,
                          Plane8 scratch, Plane8 dst) {
  return FilterTwice(pool, filter, filter, src, scratch, dst);
}

}  // namespace lumiset
