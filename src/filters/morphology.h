// Dilation and erosion: the greatest or least value in a window, which is clipped to the plane.
// The number of strips is not capped.
#pragma once

#include "filters/strips.h"

namespace lumiset {

Status MaxFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status MinFilter3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

Status MaxFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status MinFilter7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// The rows of this window are 1, 7, 7, 9, 9, 9, 7, 7 and 1 pixels wide.
Status MaxFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status MinFilterRound9x9_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

}  // namespace lumiset
