// Integral images, and the block means that are taken from them. Entry (x, y) of an integral is the
// sum of the pixels left of column x and above row y, so it is one wider and higher than its image.
// Entries wrap around: a box sum is exact as long as it fits into one entry.
#pragma once

#include <cstdint>

#include "base/plane.h"

namespace lumiset {

template <typename T>
std::remove_const_t<T> BoxSum(Plane<T> integral, const Rect& box) {
  const T* top = integral.Row(box.top);
  const T* bottom = integral.Row(box.bottom);
  return static_cast<T>(top[box.left] - top[box.right] - bottom[box.left] + bottom[box.right]);
}

// Each builder also sums the squares of the pixels unless `squares` is empty, and does nothing if a
// destination is too small.

// For a pyramid level.
void FaceDetect_BuildIntegrals(ConstPlane8 src, Plane<uint16_t> sums, Plane<uint32_t> squares);

// For the patch around a face, whose boxes outgrow 16 bits.
void FaceDetect_PatchIntegrals(ConstPlane8 src, Plane<uint32_t> sums, Plane<uint32_t> squares);

// For images whose sums of squares outgrow 32 bits.
void FaceDetect_Integrals64(ConstPlane8 src, Plane<uint32_t> sums, Plane<uint64_t> squares);

// Of the halved pixels, so that 16 bits hold boxes of twice the area.
void FaceDetect_HalvedIntegrals(ConstPlane8 src, Plane<uint16_t> sums, Plane<uint32_t> squares);

// Gives each pixel of `dst` the mean of the block of 2^k x 2^k pixels that begins there, for k up
// to 3. Columns without a whole block become 0; rows without one are left alone.
void FaceDetect_FeaturePlane(Plane<const uint16_t> integral, int k, Plane8 dst);

}  // namespace lumiset
