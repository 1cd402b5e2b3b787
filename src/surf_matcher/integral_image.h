// Sums over boxes of a gray image in constant time.
#pragma once

#include "base/buffer.h"
#include "lumiset/records.h"

namespace lumiset {

// Entry (x, y) is the sum, modulo 2^32, of the pixels left of column x and above row y. The plane
// is thus one wider and one higher than its image.
using IntegralPlane = Plane<const uint32_t>;

Status IntegralImage_FromGray(MemContext context, ConstPlane8 gray, PlaneBuffer<uint32_t>& out);

// For a gray record; prints a line on standard output when it fails.
Status IntegralImage_FromImage(MemContext context, const ImageDescriptor* image,
                               PlaneBuffer<uint32_t>& out);

inline Size ImageSizeOf(IntegralPlane integral) {
  return {integral.width - 1, integral.height - 1};
}

// The box must lie inside the image.
inline int32_t IntegralImage_BoxSum(IntegralPlane integral, int top, int left, int rows,
                                    int columns) {
  const uint32_t* upper = integral.Row(top) + left;
  const uint32_t* lower = integral.Row(top + rows) + left;
  return static_cast<int32_t>(lower[columns] - lower[0] - upper[columns] + upper[0]);
}

}  // namespace lumiset
