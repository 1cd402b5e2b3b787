/*
 * Picks a route from one format to another: a plain copy, an exchange of bytes, a detour through
 * NV21, or one library call with the odd edges filled in afterwards. The detour calls ConvertImage
 * once for each leg; the first is an exchange and the second a direct conversion, so it goes no
 * deeper. Sizes are compared before anything is written.
 */
#include "dof/convert.h"

#include "dof/planes.h"
#include "imagelib/color/banded.h"

namespace lumiset {
namespace {

ImageDescriptor Relabelled(ImageDescriptor image, uint32_t format) {
  image.format = format;
  return image;
}

// The kernels work on whole chroma blocks, and leave an odd last column or row unwritten.
void RepeatOddEdges(const ImageDescriptor& image, bool last_row_too) {
  const Plane8 bytes = PlaneBytes(image, 0);
  const bool yuyv = image.format == TD_COLOR_FMT_YUYV;
  const int pixel = yuyv ? 2 : 3;
  if (image.width % 2) {
    for (int y : bytes.Rows()) {
      // At width 5 in YUYV the last pixel is bytes 8 and 9; it takes its Y from byte 6 and its U
      // from byte 5.
      uint8_t* last = bytes.Row(y) + (image.width - 1) * pixel;
      std::copy_n(last - pixel, pixel, last);
      if (yuyv) last[1] = last[-3];  // a U, where its neighbour has a V
    }
  }
  // This comes after the columns, so that the copied row brings its repaired corner along.
  if (last_row_too && image.height % 2) {
    std::copy_n(bytes.Row(image.height - 2), bytes.width, bytes.Row(image.height - 1));
  }
}

Status ConvertThroughNv21(ParallelEngine* pool, const ImageDescriptor& src,
                          const ImageDescriptor& dst) {
  ImageBuffer nv21;
  RETURN_IF_ERROR(ImageAlloc(kProcessHeap, SizeOf(src), TD_COLOR_FMT_NV21, nv21));
  RETURN_IF_ERROR(ConvertImage(pool, src, nv21));
  return ConvertImage(pool, nv21, dst);
}

}  // namespace

Status ConvertImage(ParallelEngine* pool, const ImageDescriptor& src, const ImageDescriptor& dst) {
  if (SizeOf(src) != SizeOf(dst)) return Status::kInvalidArgument;
  // This comes before the format checks, so that equal formats outside the render set still reach
  // the copy.
  if (src.format == dst.format) return ImageCopy(dst, src);
  if (!IsRenderSource(src.format) || !IsRenderDestination(dst.format))
    return Status::kUnsupportedFormat;
  if (SizeOf(src).Halved().Empty()) return Status::kInvalidArgument;

  // An exchange of bytes is its own inverse, so the library has each in one direction only.
  const auto exchange = [&](uint32_t from, uint32_t to) {
    return ColorCvt_Convert_Parallel(pool, kDofBands, Relabelled(src, from), Relabelled(dst, to));
  };
  if (IsPacked24(src.format) && IsPacked24(dst.format)) {
    return exchange(TD_COLOR_FMT_RGB24, TD_COLOR_FMT_BGR24);
  }
  if (IsSemiPlanar420(src.format) && IsSemiPlanar420(dst.format)) {
    return exchange(TD_COLOR_FMT_NV12, TD_COLOR_FMT_NV21);
  }
  if (src.format == TD_COLOR_FMT_NV12 && dst.format == TD_COLOR_FMT_RGB24) {
    return ConvertThroughNv21(pool, src, dst);
  }
  RETURN_IF_ERROR(ColorCvt_Convert_Parallel(pool, kDofBands, src, dst));
  if (!IsSemiPlanar420(dst.format)) RepeatOddEdges(dst, IsSemiPlanar420(src.format));
  return Status::kOk;
}

}  // namespace lumiset
