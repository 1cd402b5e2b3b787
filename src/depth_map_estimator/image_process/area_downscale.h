// Reduction of an image by a whole factor, by the mean of some samples of each block.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// Both planes are given as bytes, `channels` to a pixel. Writes (width / factor) x (height /
// factor) pixels; the rest of the source is not read. Factors 2 to 4 take four samples of a block,
// larger ones a grid of 9 to 25, and means are rounded down. A factor below 1 does nothing.
void DownScale_Area(ConstPlane8 src, Plane8 dst, int factor, int channels);

// The same into a packed image of three bytes a pixel, of which the caller has set the size and
// plane 0; format and pitch are set here. Gray becomes RGB24, NV12 and NV21 become BGR24, and
// three-byte formats stay. Any other gives kUnsupportedFormat.
Status DownScale_AreaToColor(MemContext context, const ImageDescriptor& src, ImageDescriptor& dst,
                             int factor);

// Video-range 4:2:0 to B, G, R. The first byte of a chroma pair is taken as Cr.
void Convert_YuvSpToBgr24(ConstPlane8 luma, ConstChromaPlane chroma, Plane<Pixel3> dst);

}  // namespace lumiset
