// The mean over a square window, at a cost that does not grow with the window.
#pragma once

#include "filters/strips.h"

namespace lumiset {

inline constexpr int kMaxBoxRadius = 32767;

// The window has 2 * radius + 1 pixels a side and repeats the edge pixels beyond the plane. Its sum
// is scaled by a truncated Q22 reciprocal, so windows of more than about 100 pixels a side come out
// a little dark. Always 16 strips. kInvalidArgument for a radius outside [0, kMaxBoxRadius].
Status BoxFilter_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst, int radius,
                          MemContext scratch = kProcessHeap);

// The mean over the same window, not rounded.
Status BoxMeanU8_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane<float> dst,
                          int radius);
Status BoxMeanU16_Parallel(ParallelEngine* pool, int bands, Plane<const uint16_t> src,
                           Plane<float> dst, int radius);
Status BoxMeanF32_Parallel(ParallelEngine* pool, int bands, Plane<const float> src,
                           Plane<float> dst, int radius);

}  // namespace lumiset
