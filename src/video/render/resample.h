// Bringing the strength map to half the frame's size.
#pragma once

#include <array>

#include "depth_map_estimator/image_process/resize.h"
#include "video/render/band_pool.h"

namespace lumiset {

// A resizer for each band, since each holds on to the rows that it has last read.
using ResizeTable = std::array<BilinearResizer, kVideoBands>;

Status VideoResize_BuildTable(MemContext context, Size src, Size dst, ResizeTable& table);

// Bilinear with the pixel centres aligned, between planes of the table's sizes, in at most
// kVideoBands bands.
Status VideoResize_Table(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                         ResizeTable& table);

// Some rows of the same, with the band's own resizer.
inline void VideoResize_TableRows(BilinearResizer& resizer, ConstPlane8 src, Plane8 dst,
                                  RowRange rows) {
  resizer.Run(src, dst, rows);
}

// The source's pixels land on the even rows and columns, with rounded means between them. `dst`
// has twice the size of `src`, or one more row or column, which repeats the one before it.
Status VideoResize_Exact2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// What a band of source rows writes of that.
void VideoResize_Exact2xBand(ConstPlane8 src, Plane8 dst, RowRange source_rows);
void VideoResize_Exact2xRows(ConstPlane8 src, Plane8 dst, RowRange rows);

}  // namespace lumiset
