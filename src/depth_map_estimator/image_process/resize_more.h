// Resampling of whole image records: a 16.16 fixed-point bilinear resize, an in-place rescale, and
// a bilinear resize that converts to BGR or gray on the way.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"
#include "depth_map_estimator/image_process/resize.h"
#include "lumiset/records.h"

namespace lumiset {

// Resizes into `dst`, which takes the source's format, with one step of (source width << 16) /
// destination width for both axes from the top left pixel; the destination's height is its own.
// Each row is interpolated with the 16-bit fraction and truncated to 8 bits, then two rows are
// combined alike. BGR24, RGB24 and YUV24 go channel by channel; a YUYV source gives three bytes a
// pixel (its luma, then its pair's U and V); other formats are one byte a pixel. With a step of
// exactly one the rows are copied.
void Resize_BilinearImageQ16(const ImageDescriptor& src, const ImageDescriptor& dst);

// Scales an image of `bytes_per_pixel` within its own plane, along x by `sx` and then along y by
// `sy` (source positions are destination positions times the scale). A scale below 1 enlarges,
// from the far end back, so that no source is overwritten before it is read, and clears the last
// pixel of each row (the last row). One of 1 or more shrinks from the start and clears every pixel
// (row) whose source reaches the last one.
void Image_RescaleInPlace(Plane8 bytes, int bytes_per_pixel, float sx, float sy);

// Resizes a BGR24, YUYV, NV12 or NV21 source into `dst` bilinearly with centred pixels: as BGR
// bytes with `color`, else as one byte of gray (for YUV sources their luma). kUnsupportedFormat for
// other formats.
Status Resize_ToBgrOrGray(MemContext context, const ImageDescriptor& src, Plane8 dst, bool color);

// Writes `rows` of `dst` from a luma plane with a resizer prepared for their sizes.
inline void Resize_PlaneRows(BilinearResizer& resizer, ConstPlane8 luma, Plane8 dst,
                             RowRange rows) {
  resizer.Run(luma, dst, rows);
}

}  // namespace lumiset
