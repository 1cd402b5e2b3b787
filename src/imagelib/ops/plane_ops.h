// Sums and differences of planes. A null plane gives kNullArgument. The operations on a rectangle
// take the whole plane if there is none, and set the rest of the destination to 0.
#pragma once

#include <cstdint>

#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

// A rectangle that includes both its corners.
struct CornerRect {
  int x0, y0, x1, y1;
};

inline Rect RectOrWhole(const CornerRect* corners, Size size) {
  if (!corners) return Rect::Of(size);
  return {corners->x0, corners->y0, corners->x1 + 1, corners->y1 + 1};
}

// dst(x, y) is the sum of the source above and left of (x, y), modulo 2^32; `dst` is one larger
// each way.
Status IntegralImage(ConstPlane8 src, Plane<uint32_t> dst);
Status IntegralImageRect(ConstPlane8 src, Plane<uint32_t> dst, const CornerRect* corners);

// |a - b|.
Status AbsDiffPlanes(ConstPlane8 a, ConstPlane8 b, Plane8 dst);

// The smaller of |a - c| and |b - c|. The first gives kUnsupportedImage for an empty plane.
Status MinAbsDiff3(ConstPlane8 a, ConstPlane8 b, ConstPlane8 c, Plane8 dst);
Status MinAbsDiff3Rect(ConstPlane8 a, ConstPlane8 b, ConstPlane8 c, Plane8 dst,
                       const CornerRect* corners);

// dst(x, y) = src(2x, y): the luma of YUYV, say. kUnsupportedImage for a width below 8.
Status ExtractEvenBytes(ConstPlane8 src, Plane8 dst);

}  // namespace lumiset
