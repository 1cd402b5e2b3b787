// Means over square windows of 2 * radius + 1 pixels a side, the plane's edge pixels repeated
// beyond it, at two additions a pixel for any radius. Source and destination may be one plane.
// On kInvalidArgument or a lack of memory nothing is written.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// The radius is below the width and the height.
Status BoxMean_F32(MemContext context, Plane<const float> src, Plane<float> dst, int radius);

// The window is narrower and lower than the plane. The rows are summed in single precision.
Status BoxMean_F64(MemContext context, Plane<const double> src, Plane<double> dst, int radius);

// The same window; the integer sums are scaled by the truncated Q16 reciprocal of the window's
// area, so that 255 can come out as 254.
Status BoxMean_U8InPlace(MemContext context, Plane8 plane, int radius);

}  // namespace lumiset
