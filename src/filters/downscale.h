// Reductions by 2 and by 4. The source must be at least that many times the size of the
// destination, else kInvalidArgument; what it has beyond that is not read.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// The mean of each 2x2 block, rounded half up.
Status Downscale2xMean_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status Downscale2xMeanUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                  ChromaPlane dst);
Status Downscale2xMeanS16_Parallel(ParallelEngine* pool, int bands, Plane<const int16_t> src,
                                   Plane<int16_t> dst);

// The mean of each 4x4 block, rounded half to even.
Status Downscale4xMean_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// The mean of the central 2x2 pairs of each 4x4 block, rounded half up.
Status Downscale4xCentreUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                    ChromaPlane dst);

}  // namespace lumiset
