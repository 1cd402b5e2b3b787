// Morphology of masks that hold only 0 and 255. Each operation replaces `out`, which is not its
// source, and fails only for lack of memory. Beyond the plane, nothing erodes and nothing dilates.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

Status Morph_SquareElement(int side, PlaneBuffer<uint8_t>& out);

Status Morph_Invert(ConstPlane8 mask, PlaneBuffer<uint8_t>& out);

// 255 where the window around a pixel equals the element. One of even side reaches further up and
// to the left.
Status Morph_Erode(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out);
Status Morph_Dilate(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out);

// Opening removes the specks that the element does not fit into, and closing fills such gaps.
Status Morph_Open(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out);
Status Morph_Close(ConstPlane8 mask, ConstPlane8 element, PlaneBuffer<uint8_t>& out);

}  // namespace lumiset
