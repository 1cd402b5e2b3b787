/*
 * Builds a reduced colour image from a luma plane and interleaved chroma, and turns such an image
 * into grey. At a step of 2 the luma is reduced before the conversion; for other steps the
 * conversion runs at full size into a temporary plane, which is then median filtered at step 1 or
 * thinned out.
 */
#include "depth/matching/work_image.h"

#include "base/saturate.h"
#include "depth/matching/params.h"
#include "filters/median.h"
#include "filters/yuv.h"
#include "parallel/bands.h"

namespace lumiset {

Status MakeWorkImage(ParallelEngine* pool, MemContext mem, ConstPlane8 luma, ConstChromaPlane vu,
                     int step, Plane<Pixel3> bgr) {
  if (step == 2) {  // the chroma has this size already
    PlaneBuffer<uint8_t> halved;
    RETURN_IF_ERROR(halved.Allocate(mem, bgr.size()));
    Decimate2x(luma, halved);
    return YuvSemiPlanarToRgbNeon_Parallel(pool, 8, halved, vu, bgr);
  }

  PlaneBuffer<Pixel3> full;  // zeroed, since the conversion leaves an odd last row or column out
  RETURN_IF_ERROR(full.AllocateZeroed(mem, luma.size()));
  RETURN_IF_ERROR(YuvSemiPlanarToRgb_Parallel(pool, kMatchingBands, luma, vu, full));
  if (step == 1) return Median3x3ColSort_Parallel(pool, full, bgr);
  return ForEachBand(pool, kMatchingBands, bgr.height,
                     [&](RowRange rows) { StereoDecimate_Rows<Pixel3>(full, bgr, step, rows); });
}

Status GreyFromBgr24_Parallel(ParallelEngine* pool, int bands, Plane<const Pixel3> bgr,
                              Plane8 grey) {
  return ForEachBand(pool, std::min(bands, kMatchingBands), grey.height, [&](RowRange rows) {
    const int width = grey.width;
    for (int y : rows) {
      const Pixel3* __restrict in = bgr.Row(y);
      uint8_t* __restrict out = grey.Row(y);
      for (int x = 0; x < width; ++x) {
        const uint8_t* pixel = in[x].channel;
        // The weights add up to 16384, which is 1 in Q14, so white stays 255 and the result fits a
        // byte. A pixel of 0, 0, 255 gives 1249245 / 16384, or 76.
        out[x] = RoundShift(1868 * pixel[0] + 9617 * pixel[1] + 4899 * pixel[2], 14);
      }
    }
  });
}

}  // namespace lumiset
