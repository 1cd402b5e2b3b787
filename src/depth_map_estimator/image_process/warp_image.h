// A small image seen through a homography.
#pragma once

#include "base/plane.h"
#include "linear_algebra/homography.h"

namespace lumiset {

// Pixel p of `dst` takes the source, interpolated, at the homography's image of p - `offset`. Both
// planes are given as bytes, `channels` to a pixel. With one channel a position is moved inside the
// source's outermost pixels. Otherwise (and for a source below 3 x 3) a pixel outside takes the
// `channels` bytes of `fill`, or is left alone if that is null.
void Homography_WarpImage(ConstPlane8 src, Plane8 dst, const Homography& homography, int channels,
                          Point offset, const uint8_t* fill);

}  // namespace lumiset
