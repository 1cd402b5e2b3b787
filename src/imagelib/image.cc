/*
 * Describes, checks, allocates and copies images plane by plane, with LayoutOf supplying the
 * sample size and shifts. PlaneBytes is the basic view, from which bands of rows and rectangles
 * are cut; these share the image's memory. The copy functions check size and format, then hand
 * each plane's rectangle to CopyPlane. ImageAlloc puts the planes one after another in a single
 * block owned by the buffer.
 */
#include "imagelib/image.h"

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kPitchAlignment = 4;

// The formats for which ImageCopyRect works. ImageCopy adds the two packed 24-bit ones by itself.
bool HasRectCopy(uint32_t format) {
  switch (format) {
    case TD_COLOR_FMT_YUYV:
    case TD_COLOR_FMT_UYVY:
    case TD_COLOR_FMT_I420:
    case TD_COLOR_FMT_I422:
    case TD_COLOR_FMT_GRAY:
    case TD_COLOR_FMT_32BIT:
    case TD_COLOR_FMT_NV12:
    case TD_COLOR_FMT_NV21:
    case TD_COLOR_FMT_NV16:
    case TD_COLOR_FMT_NV61:
      return true;
    default:
      return false;
  }
}

bool Alike(const ImageDescriptor& a, const ImageDescriptor& b) {
  return a.format == b.format && SizeOf(a) == SizeOf(b);
}

// The bytes of one plane that belong to a rectangle of pixels. Interleaved chroma rows are as long
// as luma rows, so at an odd width they end in half a pair.
Plane8 BytesUnder(const ImageDescriptor& image, int index, const Rect& rect) {
  const PlaneLayout layout = LayoutOf(image.format).planes[index];
  // Shifting before multiplying keeps the corner on a whole sample: in NV12 chroma, left 3 gives
  // byte (3 >> 1) * 2 = 2, the start of a pair, so the two channels keep their places.
  const Point corner = {(rect.left >> layout.x_shift) * layout.bytes, rect.top >> layout.y_shift};
  const Size size = {(rect.Width() * layout.bytes) >> layout.x_shift,
                     rect.Height() >> layout.y_shift};
  return PlaneBytes(image, index).Crop(Rect::At(corner, size));
}

void CopyPlanes(const ImageDescriptor& dst, const Rect& dst_rect, const ImageDescriptor& src,
                const Rect& src_rect) {
  for (int k = 0; k < LayoutOf(src.format).plane_count; ++k) {
    CopyPlane(BytesUnder(src, k, src_rect), BytesUnder(dst, k, dst_rect));
  }
}

}  // namespace

// The index must be below 3, the number of planes a layout can hold. Odd sides round down to whole
// samples: at width 5 an NV12 chroma row has 4 bytes.
Plane8 PlaneBytes(const ImageDescriptor& image, int index) {
  const PlaneLayout layout = LayoutOf(image.format).planes[index];
  return {image.plane[index], (image.width >> layout.x_shift) * layout.bytes,
          image.height >> layout.y_shift, image.pitch[index]};
}

ImageDescriptor DescribeImage(uint32_t format, Plane8 luma, ChromaPlane chroma) {
  return {format,
          luma.width,
          luma.height,
          {luma.data, AsBytes(chroma).data},
          {static_cast<int32_t>(luma.stride), static_cast<int32_t>(chroma.stride)}};
}

ImageDescriptor ImageRows(const ImageDescriptor& image, RowRange rows) {
  const FormatLayout layout = LayoutOf(image.format);
  ImageDescriptor band = image;
  band.height = rows.Count();
  for (int k = 0; k < layout.plane_count; ++k) {
    // Rows 6 and 7 share chroma row 3. A band from row 7 would also start there, but then pair row
    // 7 with row 8, hence the need for an even start.
    band.plane[k] = PlaneBytes(image, k).Row(rows.first >> layout.planes[k].y_shift);
  }
  return band;
}

bool IsWellFormed(const ImageDescriptor& image) {
  // Plane 0 is tested here because the loop below does not run for an unknown format.
  if (SizeOf(image).Empty() || !image.plane[0]) return false;
  const FormatLayout layout = LayoutOf(image.format);
  for (int k = 0; k < layout.plane_count; ++k) {
    // Computed in 64 bits, as a caller's width times the sample size may exceed an int. At an odd
    // width interleaved chroma must hold the half pair too: NV21 at width 5 needs 5 bytes.
    const int64_t row_bytes =
        (int64_t{image.width} * layout.planes[k].bytes) >> layout.planes[k].x_shift;
    if (!image.plane[k] || image.pitch[k] < row_bytes) return false;
  }
  return true;
}

Status ImageAlloc(MemContext context, Size size, uint32_t format, ImageBuffer& out) {
  // The old image is dropped before anything is checked. After a failure `out` has the new format
  // and size but null planes.
  out = {};
  out.format = format;
  out.width = size.width;
  out.height = size.height;
  const bool planar = format == TD_COLOR_FMT_I420 || format == TD_COLOR_FMT_YV12;
  if (!planar && !IsSemiPlanar420(format) && format != TD_COLOR_FMT_GRAY) {
    return Status::kUnsupportedFormat;
  }
  if (size.width < 0 || size.height < 0) return Status::kInvalidArgument;

  const FormatLayout layout = LayoutOf(format);
  // Rounded up in 64 bits, since a width near the int32_t limit would overflow.
  const int64_t luma_pitch = RoundUp<int64_t>(size.width, kPitchAlignment);
  // One entry more than there are planes, so that the last one used is the block's size. I420 at 5
  // x 4 has pitches 8, 4 and 4 and offsets 0, 32, 40 and 48.
  std::array<size_t, 4> offsets = {};
  for (int k = 0; k < layout.plane_count; ++k) {
    const PlaneLayout plane = layout.planes[k];
    out.pitch[k] = Saturate<int32_t>((luma_pitch >> plane.x_shift) * plane.bytes);
    offsets[k + 1] = offsets[k] + Size{out.pitch[k], size.height >> plane.y_shift}.Area();
  }
  RETURN_IF_ERROR(out.block.Allocate(context, offsets[layout.plane_count]));
  for (int k = 0; k < layout.plane_count; ++k) out.plane[k] = out.block.data() + offsets[k];
  return Status::kOk;
}

Status ImageCopy(const ImageDescriptor& dst, const ImageDescriptor& src) {
  // Tested first, so two records that differ give kInvalidArgument even if their format cannot be
  // copied.
  if (!Alike(dst, src)) return Status::kInvalidArgument;
  if (!HasRectCopy(src.format) && !IsPacked24(src.format)) return Status::kUnsupportedFormat;
  const Rect whole = Rect::Of(SizeOf(src));
  CopyPlanes(dst, whole, src, whole);
  return Status::kOk;
}

Status ImageCopyRect(const ImageDescriptor& dst, const Rect& dst_rect, const ImageDescriptor& src,
                     const Rect& src_rect) {
  if (!Alike(dst, src)) return Status::kInvalidArgument;
  if (!HasRectCopy(src.format)) return Status::kUnsupportedFormat;
  if (dst_rect.size() != src_rect.size()) return Status::kInvalidArgument;
  CopyPlanes(dst, dst_rect, src, src_rect);
  return Status::kOk;
}

}  // namespace lumiset
