// The median filter of the video path's maps.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Replaces each pixel whose `window` x `window` neighbourhood (odd) lies inside the plane by that
// neighbourhood's median. The border keeps its values.
Status MedianFilter_InPlace(MemContext context, Plane8 plane, int window);

}  // namespace lumiset
