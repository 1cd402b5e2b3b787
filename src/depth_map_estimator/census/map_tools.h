// Two small operations on maps and images.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Spreads the levels of `plane` over lo to hi by their cumulative histogram, no level more than 2
// above the one below it, so that a crowd of pixels at one level opens no wide gap.
void Histogram_RemapLimited(Plane8 plane, int lo, int hi);

// A 1-2-1 by 1-2-1 blur of the pixels inside the border of an image of `channels` interleaved
// bytes a pixel, in place; the border stays. kOutOfMemory leaves the image.
Status Blur_Binomial3x3(MemContext context, Plane8 image, int channels);

}  // namespace lumiset
