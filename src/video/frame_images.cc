#include "video/frame_images.h"

namespace lumiset {
namespace {

constexpr uint8_t kNeutralChroma = 128;

// At an odd width, a row of interleaved chroma ends in half a pair.
Plane8 RowsOf(const ImageDescriptor& image, int plane) {
  Plane8 bytes = PlaneBytes(image, plane);
  if (IsSemiPlanar420(image.format)) bytes.width = image.width;
  return bytes;
}

}  // namespace

Status VideoEngine_ImageAlloc(MemContext context, Size size, uint32_t format, ImageBuffer& out) {
  RETURN_IF_ERROR(ImageAlloc(context, size, format, out));
  FillPlane(LumaOf(out), 0);
  for (int k = 1; k < LayoutOf(format).plane_count; ++k) FillPlane(RowsOf(out, k), kNeutralChroma);
  return Status::kOk;
}

void VideoEngine_ImageCopy(const ImageDescriptor& dst, const ImageDescriptor& src) {
  const int planes = dst.format == src.format ? LayoutOf(src.format).plane_count : 1;
  for (int k = 0; k < planes; ++k) CopyPlane(RowsOf(src, k), RowsOf(dst, k));
}

}  // namespace lumiset
