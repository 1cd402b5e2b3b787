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

}  // namespace lumiset
