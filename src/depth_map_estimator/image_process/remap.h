// Sampling of a camera frame into a small working image, through a pair of position maps.
#pragma once

#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// For each pixel of a destination, the column and the row of the source that it shows.
template <typename T>
struct PositionMaps {
  Plane<T> x;
  Plane<T> y;
};

// Whether the two operations below write anything for frames of this format: gray, NV12, NV21,
// YV12, BGR24 or RGB24.
bool CanRemap(uint32_t format);

// YUV frames give the mean of 4 x 4 luma samples, moved inside the frame where need be. The others
// give that of 2 x 2 pixels, or 0 outside. A frame smaller than that window gives 0.
void Remap_ToGray(const ImageDescriptor& src, Plane8 dst, PositionMaps<const float> maps);

// Three bytes a pixel, each the mean of 2 x 2 samples: the source's own channels, or for YUV the
// luma followed by U, V (NV21), V, U (NV12) or planes 1 and 2 (YV12). A gray source gives one byte
// a pixel, interpolated. A frame with a side below 3 gives 0.
void Remap_ColorWorkingImage(const ImageDescriptor& src, const ImageDescriptor& dst,
                             PositionMaps<const float> maps);

}  // namespace lumiset
