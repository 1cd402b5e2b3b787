// Colour conversions of the estimator's 24-bit working images.
#pragma once

#include <array>

#include "base/buffer.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

using Luv = std::array<float, 3>;

// BGR24, RGB24 or luma-first YUV24 (whose first byte is taken as it is) to gray with the full-range
// luma weights. kInvalidArgument for another format or sizes that differ.
Status Image_ToGray(const ImageDescriptor& src, Plane8 dst);

// CIE L*u*v* of linear BGR values, for the D65 white.
void Image_BGRToLuv(Plane<const Pixel3> bgr, Plane<Luv> dst);

// Resizes BGR24, luma-first YUV24, NV12, NV21 or YV12 by the two factors into BGR24, bilinearly;
// the destination's size is the source's times the factors, truncated. YUV is taken as full range.
// kInvalidArgument for another format or a destination of another size.
Status Image_ResizeToBGR(MemContext context, float x_scale, float y_scale,
                         const ImageDescriptor& src, const ImageDescriptor& dst);

// Moves the content of a 24-bit image outward (k > 0) or inward: each pixel takes the nearest pixel
// inside the image to its own position moved toward the centre by k times its distance from it.
Status Image_DistanceShift3(MemContext context, Plane<Pixel3> image, float k);

}  // namespace lumiset
