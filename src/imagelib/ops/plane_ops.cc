/*
 * Computes summed areas, absolute differences and a 2:1 byte reduction on 8-bit planes. The
 * functions check their pointers, then work row by row. The rectangle variants first clear the
 * whole output, then run the plain function on cropped views, so the output must not share memory
 * with an input.
 */
#include "imagelib/ops/plane_ops.h"

#include <algorithm>

namespace lumiset {
namespace {

// Subtracting the smaller from the larger keeps the result within 0 to 255.
uint8_t AbsDiff(uint8_t a, uint8_t b) { return std::max(a, b) - std::min(a, b); }

}  // namespace

// `dst` needs one row and one column more than `src`. The rows 1 2 and 3 4 give 0 0 0, 0 1 3 and 0
// 4 10. Sums wrap modulo 2^32, yet a difference of corners stays right while the rectangle's own
// sum fits.
Status IntegralImage(ConstPlane8 src, Plane<uint32_t> dst) {
  if (!src.data || !dst.data) return Status::kNullArgument;
  std::fill_n(dst.Row(0), src.width + 1, 0);
  for (int y : src.Rows()) {
    const uint8_t* in = src.Row(y);
    const uint32_t* above = dst.Row(y);
    uint32_t* out = dst.Row(y + 1);
    uint32_t row_sum = out[0] = 0;
    for (int x = 0; x < src.width; ++x) {
      row_sum += in[x];
      out[x + 1] = above[x + 1] + row_sum;
    }
  }
  return Status::kOk;
}

Status IntegralImageRect(ConstPlane8 src, Plane<uint32_t> dst, const CornerRect* corners) {
  if (!src.data || !dst.data) return Status::kNullArgument;
  FillPlane(dst, 0);
  const Rect rect = RectOrWhole(corners, src.size());
  if (rect.Empty()) return Status::kOk;
  // Sums start at the rectangle's corner, not the image's. Entries beyond its right and bottom
  // edges stay 0.
  return IntegralImage(src.Crop(rect),
                       dst.Crop({rect.left, rect.top, rect.right + 1, rect.bottom + 1}));
}

Status AbsDiffPlanes(ConstPlane8 a, ConstPlane8 b, Plane8 dst) {
  if (!a.data || !b.data || !dst.data) return Status::kNullArgument;
  for (int y : dst.Rows())
    std::transform(a.Row(y), a.Row(y) + dst.width, b.Row(y), dst.Row(y), AbsDiff);
  return Status::kOk;
}

Status MinAbsDiff3(ConstPlane8 a, ConstPlane8 b, ConstPlane8 c, Plane8 dst) {
  if (!a.data || !b.data || !c.data || !dst.data) return Status::kNullArgument;
  // The rectangle variant returns kOk for an empty rectangle before it gets here.
  if (dst.Empty()) return Status::kUnsupportedImage;
  const int width = dst.width;
  for (int y : dst.Rows()) {
    const uint8_t* first = a.Row(y);
    const uint8_t* second = b.Row(y);
    const uint8_t* common = c.Row(y);
    uint8_t* out = dst.Row(y);
    for (int x = 0; x < width; ++x) {
      // For 100, 130 and a common 120 the differences are 20 and 10, so 10 is stored.
      out[x] = std::min(AbsDiff(first[x], common[x]), AbsDiff(second[x], common[x]));
    }
  }
  return Status::kOk;
}

Status MinAbsDiff3Rect(ConstPlane8 a, ConstPlane8 b, ConstPlane8 c, Plane8 dst,
                       const CornerRect* corners) {
  if (!a.data || !b.data || !c.data || !dst.data) return Status::kNullArgument;
  FillPlane(dst, 0);
  const Rect rect = RectOrWhole(corners, dst.size());
  if (rect.Empty()) return Status::kOk;
  return MinAbsDiff3(a.Crop(rect), b.Crop(rect), c.Crop(rect), dst.Crop(rect));
}

Status ExtractEvenBytes(ConstPlane8 src, Plane8 dst) {
  constexpr int kLeastWidth = 8;
  if (!src.data || !dst.data) return Status::kNullArgument;
  // Comes before the width test, so a plane without rows succeeds at any width.
  if (dst.height == 0) return Status::kOk;
  const int width = dst.width;
  if (width < kLeastWidth) return Status::kUnsupportedImage;
  for (int y : dst.Rows()) {
    const uint8_t* in = src.Row(y);
    uint8_t* out = dst.Row(y);
    // Reads up to byte 2 * width - 2, so source rows need at least 2 * width - 1 bytes.
    for (int x = 0; x < width; ++x) out[x] = in[2 * x];
  }
  return Status::kOk;
}

}  // namespace lumiset
