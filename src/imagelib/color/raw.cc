/*
 * Wraps gapless buffers in image records so that the ordinary colour kernels can convert them.
 * DescribePacked derives the planes from the format, and ConvertPacked describes both sides and
 * runs the kernel, whose status it returns.
 */
#include "imagelib/color/raw.h"

#include "imagelib/color/kernels.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

ImageDescriptor DescribePacked(uint32_t format, uint8_t* bytes, Size size) {
  ImageDescriptor image = {format, size.width, size.height};
  for (int k = 0; k < LayoutOf(format).plane_count; ++k) {
    // Just the size is used here, as the plane's pointer and pitch are not set yet. For I420 at 4
    // x 2 the planes start at bytes 0, 8 and 10, with pitches 4, 2 and 2.
    const Size plane = PlaneBytes(image, k).size();
    image.plane[k] = bytes;
    image.pitch[k] = plane.width;
    bytes += plane.Area();
  }
  return image;
}

Status ConvertPacked(const ColorKernel& kernel, const uint8_t* src, uint8_t* dst, Size size) {
  // Must come before the records are built, which offset these pointers for the later planes.
  if (!src || !dst) return Status::kNullArgument;
  const ImageDescriptor from = DescribePacked(kernel.src_format, const_cast<uint8_t*>(src), size);
  const ImageDescriptor to = DescribePacked(kernel.dst_format, dst, size);
  return kernel(&from, &to);
}

}  // namespace

Status ColorCvt_RawSwapRB(const uint8_t* src, uint8_t* dst, Size size) {
  return ConvertPacked(color_kernels::ColorCvt_Rgb24ToBgr24, src, dst, size);
}

Status ColorCvt_RawYuyvToI420(const uint8_t* src, uint8_t* dst, Size size) {
  return ConvertPacked(color_kernels::ColorCvt_YuyvToI420, src, dst, size);
}

Status ColorCvt_RawI420ToNv12(const uint8_t* src, uint8_t* dst, Size size) {
  return ConvertPacked({TD_COLOR_FMT_I420, TD_COLOR_FMT_NV12}, src, dst, size);
}

}  // namespace lumiset
