#include "video/render/resample.h"

namespace lumiset {

Status VideoResize_BuildTable(MemContext context, Size src, Size dst, ResizeTable& table) {
  for (BilinearResizer& resizer : table) RETURN_IF_ERROR(resizer.Prepare(context, src, dst, 1));
  return Status::kOk;
}

Status VideoResize_Table(ParallelEngine* pool, ConstPlane8 src, Plane8 dst, ResizeTable& table) {
  return ForEachBand(PoolFor(pool, dst.size()), kVideoBands, dst.height,
                     [&](RowRange rows, int band) { table[band].Run(src, dst, rows); });
}

}  // namespace lumiset
