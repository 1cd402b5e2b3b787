// Bilinear resizing with centred pixels and weights of 7 bits.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Fills `dst` from all of `src`; equal sizes give a copy. On failure nothing is written.
Status Resize_BilinearU8(MemContext context, ConstPlane8 src, Plane8 dst);

// The same, but a source position is rounded to single precision before it is split into pixel and
// weight, which now and then moves a weight by one.
Status Resize_BilinearPlane(MemContext context, ConstPlane8 src, Plane8 dst);

}  // namespace lumiset
