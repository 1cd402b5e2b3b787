// Quarter turns and mirror images of planes and NV21 images. Angles are clockwise, in degrees.
// Source and destination never overlap.
#pragma once

#include "base/plane.h"
#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

constexpr Size RotatedSize(Size size, int degrees) {
  return degrees == 90 || degrees == 270 ? size.Transposed() : size;
}

// Turns by 90, 180 or 270 degrees into a plane of RotatedSize; any other angle, or a null plane,
// writes nothing. T is uint8_t, ChromaPair, Pixel3 or uint32_t.
template <typename T>
void RotatePlane(int degrees, Plane<const std::type_identity_t<T>> src, Plane<T> dst);

inline void RotateImage(int degrees, ConstPlane8 src, Plane8 dst) {
  RotatePlane(degrees, src, dst);
}

// Left to right, for the same element types. (Top to bottom is CopyPlane of UpsideDown.)
template <typename T>
void MirrorPlane(Plane<const std::type_identity_t<T>> src, Plane<T> dst);

// Mode 1 is a clockwise quarter turn, 3 a counter-clockwise one and any other a half turn. Only
// whole tiles of 8 x 8 source pixels (8 x 2 for the half turn) are turned.
void RotateNv21(const ImageDescriptor& src, const ImageDescriptor& dst, int mode);

// Left to right, and top to bottom. kUnsupportedImage unless the source is NV21.
Status MirrorNv21(const ImageDescriptor& src, const ImageDescriptor& dst);
Status FlipNv21(const ImageDescriptor& src, const ImageDescriptor& dst);

}  // namespace lumiset
