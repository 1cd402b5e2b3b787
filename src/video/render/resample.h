// Bringing the strength map to half the frame's size.
#pragma once

#include <array>

#include "depth_map_estimator/image_process/resize.h"
#include "filters/upscale.h"
#include "video/render/band_pool.h"

namespace lumiset {

// A resizer for each band, since each holds on to the rows that it has last read.
using ResizeTable = std::array<BilinearResizer, kVideoBands>;

Status VideoResize_BuildTable(MemContext context, Size src, Size dst, ResizeTable& table);

// Bilinear with the pixel centres aligned, between planes of the table's sizes.
Status VideoResize_Table(ParallelEngine* pool, ConstPlane8 src, Plane8 dst, ResizeTable& table);

// The source's pixels land on the even rows and columns, with rounded means between them.
inline Status VideoResize_Exact2x(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  return Upscale2xLinear_Parallel(PoolFor(pool, dst.size()), kVideoBands, src, dst);
}

}  // namespace lumiset
