// How much there is to match around each pixel.
#pragma once

#include "depth/matching/cross_arms.h"

namespace lumiset {

// The rounded mean of `src` over each vertical-first region. May work in place.
Status CrossRegionMean(ParallelEngine* pool, MemContext mem, ConstPlane8 src, const CrossArms& arms,
                       Plane8 mean);

// The mean horizontal gradient, 0 to 31, over each region less its rim: the edges that bound a
// region say nothing of what is inside it.
Status MeasureTexture(ParallelEngine* pool, MemContext mem, Plane<const Pixel3> image,
                      const CrossArms& arms, Plane8 texture);

}  // namespace lumiset
