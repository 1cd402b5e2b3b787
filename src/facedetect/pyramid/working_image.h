// Reduces the caller's image to the grey image that is searched, and a mask of its skin colours.
#pragma once

#include "base/plane.h"
#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

// kUnsupportedFormat, or kInvalidArgument for a record that cannot be read.
Status CheckFaceInput(const ImageDescriptor& image);

// Fills `luma` with the image reduced by `scale`, and `mask`, which is half as large, with 1 where
// the colour could be skin (grey included) and 0 elsewhere. The image is at least 2 x 2.
void FaceDetect_ResizeInput(const ImageDescriptor& image, float scale, Plane8 luma, Plane8 mask);

// The same without a mask, for a region inside the image.
void FaceDetect_ResizeRegion(const ImageDescriptor& image, const Rect& region, float scale,
                             Plane8 luma);

}  // namespace lumiset
