/*
 * Maps, copies and rescales whole byte planes, with the rows split into bands for the parallel
 * engine.
 */
#include "dof/planes.h"

#include "filters/resize.h"
#include "filters/upscale.h"
#include "parallel/bands.h"

namespace lumiset {

Status MapThroughTable(ParallelEngine* pool, ConstPlane8 src, const ByteTable& table, Plane8 dst) {
  return ForEachBand(pool, kDofBands, src.height, [&](RowRange rows) {
    const uint8_t* entries = table.data();
    for (int y : rows) {
      // The extent comes from `src`, so `dst` must be at least as large.
      std::transform(src.Row(y), src.Row(y) + src.width, dst.Row(y),
                     [entries](uint8_t value) { return entries[value]; });
    }
  });
}

Status CopyPlane_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  return ForEachBand(pool, kDofBands, dst.height,
                     [&](RowRange rows) { CopyPlane(src.CropRows(rows), dst.CropRows(rows)); });
}

Status Rescale(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  // Both sides must be exactly doubled: 320x240 to 640x480 qualifies, to 641x480 does not.
  if (IsTwice(dst.size(), src.size())) return Upscale2xBilinear_Parallel(pool, kDofBands, src, dst);
  return ResizeBilinear_Parallel(pool, kDofBands, src, dst);
}

}  // namespace lumiset
