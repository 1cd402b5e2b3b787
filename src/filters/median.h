// Exact medians over whole planes.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// Over a square of `kernel_size` pixels a side, with the edge pixels repeated beyond the plane.
// kInvalidArgument if that size is not odd and positive, or is above 3 with a radius that exceeds a
// side of the plane.
Status Median_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       int kernel_size);

// The same for a size of 3, in four strips at most. kInvalidArgument for an empty plane.
Status Median3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// The 3x3 median of each channel, always in four strips.
Status Median3x3ColSort_Parallel(ParallelEngine* pool, Plane<const Pixel3> src, Plane<Pixel3> dst);

// Of a pixel and its four direct neighbours, with the plane mirrored about its edge pixels.
Status MedianCross5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// Of a pixel and those right of and below it. The last row looks up; the last column is copied.
Status MedianCorner3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

}  // namespace lumiset
