// Separable Gaussian blurs, rounded once. The edge pixels are repeated beyond the plane.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// Taps 1 2 1.
Status Gaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// Taps 1 4 6 4 1.
Status Gaussian5x5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// Taps 8 28 56 72 56 28 8. Here a tap beyond the end of a row takes the centre pixel instead.
Status Gaussian7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// The family with the edges always repeated, and its row sums taken from `scratch`. `taps` is 3 or
// 5 as above, 7 (as above) or 9 (4 13 30 51 60 51 30 13 4); for chroma only 3 or 5. Any
// other gives kInvalidArgument.
Status Gaussian_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int taps,
                         MemContext scratch);
Status GaussianUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                           int taps, MemContext scratch);

}  // namespace lumiset
