// Semi-planar YUV: its conversion to B, G, R with Q14 coefficients, and the order of its pairs.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// From NV21. With an odd width or height the last column or row of `bgr` is not written.
Status YuvSemiPlanarToRgb_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                   ConstChromaPlane vu, Plane<Pixel3> bgr);

// The same with a V, U pair for every pixel of `bgr`.
Status YuvSemiPlanarToRgbNeon_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                       ConstChromaPlane vu, Plane<Pixel3> bgr);

// Turns NV12 chroma into NV21 chroma, or back. The number of strips is not capped.
Status SwapChromaPairs(ParallelEngine* pool, int bands, ChromaPlane chroma);

}  // namespace lumiset
