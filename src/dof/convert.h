// Between the formats that a render takes and gives.
#pragma once

#include "imagelib/image.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

constexpr bool IsRenderSource(uint32_t format) {
  return IsSemiPlanar420(format) || IsPacked24(format);
}

constexpr bool IsRenderDestination(uint32_t format) {
  return IsRenderSource(format) || format == TD_COLOR_FMT_YUYV;
}

// From any render source to any render destination, or between two images that ImageCopy takes;
// else kUnsupportedFormat. kInvalidArgument for unequal sizes, or for converting a side below 2.
Status ConvertImage(ParallelEngine* pool, const ImageDescriptor& src, const ImageDescriptor& dst);

}  // namespace lumiset
