// Masks of 0 and 255. Each pixel depends on itself alone, so the output may be one of the inputs.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// Every byte that is not 0 becomes 255.
Status BinarizeNonZero(ParallelEngine* pool, int bands, Plane8 plane);

// 255 where src < threshold.
Status ThresholdBelow(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int threshold);

// 255 where src > threshold.
Status ThresholdAbove(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int threshold);

// 255 where |a - b| > threshold.
Status AbsDiffMask(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 dst,
                   int threshold);

// 255 where neither a nor b is 0.
Status MaskAnd(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 dst);

// a = max(a, b).
Status MaxInPlace(ParallelEngine* pool, int bands, Plane8 a, ConstPlane8 b);

}  // namespace lumiset
