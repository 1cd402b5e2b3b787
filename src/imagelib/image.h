// Views, allocation and copies of whole image records.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"
#include "base/status.h"
#include "imagelib/formats.h"
#include "lumiset/records.h"

namespace lumiset {

inline Size SizeOf(const ImageDescriptor& image) { return {image.width, image.height}; }

// The bytes of one plane of the record's format.
Plane8 PlaneBytes(const ImageDescriptor& image, int index);

// Plane 0 of a gray, planar or semi-planar image.
inline Plane8 LumaOf(const ImageDescriptor& image) {
  return {image.plane[0], image.width, image.height, image.pitch[0]};
}

// Plane 1 of a semi-planar image.
inline ChromaPlane ChromaOf(const ImageDescriptor& image) {
  return PlaneCast<ChromaPair>(PlaneBytes(image, 1));
}

// A record over existing planes: one of `luma`'s size, with chroma pairs if the format has them.
ImageDescriptor DescribeImage(uint32_t format, Plane8 luma, ChromaPlane chroma = {});

// The record of some rows of an image. With half-height chroma the first must be even.
ImageDescriptor ImageRows(const ImageDescriptor& image, RowRange rows);

// Whether a caller's record can be read: its sides are at least 1, and every plane of its format is
// there with a pitch that holds a row. Of an unknown format only plane 0's presence is checked.
bool IsWellFormed(const ImageDescriptor& image);

// An image that owns its planes. It is passed wherever a record is taken.
struct ImageBuffer : ImageDescriptor {
  ImageBuffer() : ImageDescriptor{} {}

  bool Empty() const { return block.empty(); }

  Buffer<uint8_t> block;
};

// Replaces `out` by an uninitialised NV12, NV21, I420, YV12 or gray image in one block, its width
// padded to a multiple of 4. Other formats give kUnsupportedFormat.
Status ImageAlloc(MemContext context, Size size, uint32_t format, ImageBuffer& out);

// Copies between records of one size and format, else kInvalidArgument. Offered for BGR24, RGB24
// and the formats of ImageCopyRect.
Status ImageCopy(const ImageDescriptor& dst, const ImageDescriptor& src);

// The same for two rectangles of one size, which must lie inside the images. Offered for YUYV,
// UYVY, I420, I422, gray, 32-bit, NV12, NV21, NV16 and NV61.
Status ImageCopyRect(const ImageDescriptor& dst, const Rect& dst_rect, const ImageDescriptor& src,
                     const Rect& src_rect);

}  // namespace lumiset
