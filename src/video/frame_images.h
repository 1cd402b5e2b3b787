// The frames of a stream, and the engine's copies of them.
#pragma once

#include "imagelib/image.h"

namespace lumiset {

constexpr bool IsVideoFormat(uint32_t format) {
  return IsSemiPlanar420(format) || format == TD_COLOR_FMT_YV12;
}

// An image as ImageAlloc makes it, but black and without colour.
Status VideoEngine_ImageAlloc(MemContext context, Size size, uint32_t format, ImageBuffer& out);

// Copies between images of one size: the luma and, if the formats agree, the chroma. A plane that
// the two share is left alone.
void VideoEngine_ImageCopy(const ImageDescriptor& dst, const ImageDescriptor& src);

}  // namespace lumiset
