/*
 * Enlarges a plane in parallel bands, either through prepared resizers, one to a band, or by an
 * exact doubling that needs no preparation.
 */
#include "video/render/resample.h"

#include <algorithm>

#include "filters/upscale.h"

namespace lumiset {

Status VideoResize_BuildTable(MemContext context, Size src, Size dst, ResizeTable& table) {
  for (BilinearResizer& resizer : table) RETURN_IF_ERROR(resizer.Prepare(context, src, dst, 1));
  return Status::kOk;
}

Status VideoResize_Table(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                         ResizeTable& table) {
  // A band picks its resizer by its index, so there can be no more bands than resizers; two bands
  // sharing one would disturb the rows it holds.
  bands = std::min<int>(bands, table.size());
  return ForEachBand(pool, bands, dst.height, [&](RowRange rows, int band) {
    VideoResize_TableRows(table[band], src, dst, rows);
  });
}

Status VideoResize_Exact2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return DoubleInBands(pool, bands, src, dst, VideoResize_Exact2xBand);
}

void VideoResize_Exact2xBand(ConstPlane8 src, Plane8 dst, RowRange source_rows) {
  VideoResize_Exact2xRows(src, dst, DoubledRows(source_rows, src.height, dst.height, false));
}

void VideoResize_Exact2xRows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  for (int y : rows) Upscale2xLinear_Row(src, y, dst.Row(y), dst.width);
}

}  // namespace lumiset
