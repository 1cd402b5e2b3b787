// Two-tap resampling of a texture that tiles. The tile is as large as the destination needs: the
// source at its top left and `border` in the rest. A tile that cannot hold the source gives
// kInvalidArgument. Each call fills the given rows of the destination, so callers can run strips.
#pragma once

#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

// Samples a tile of the destination's size 0.18 pixels right of and below each pixel.
Status SubpixelShift_Rows(ConstPlane8 src, Plane8 dst, uint8_t border, RowRange rows);

// Samples a tile of half the destination's size, whose sides must be even, at 0.18 and 0.68 pixels
// beyond each pixel.
Status Upscale2xOffset_Rows(ConstPlane8 src, Plane8 dst, uint8_t border, RowRange rows);

}  // namespace lumiset
