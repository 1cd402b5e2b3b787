/*
 * Averages a byte plane over cross-shaped regions that differ from pixel to pixel, at a cost per
 * pixel that does not grow with the region. Prefix sums down the columns give each pixel's
 * vertical segment, and a running sum of the segments along a row gives the region. The texture
 * measure sends a gradient of the grey image through the same mean, with shortened arms.
 */
#include "depth/matching/texture.h"

#include "depth/matching/sobel.h"
#include "depth/matching/work_image.h"
#include "filters/strips.h"

namespace lumiset {
namespace {

constexpr int kRimPixels = 2;

// Row y of `prefix` becomes the sum of the rows above y, modulo 65536.
void StereoPrefixV_Cols(ConstPlane8 src, Plane<uint16_t> prefix) {
  std::fill_n(prefix.Row(0), src.width, 0);
  for (int y : src.Rows()) {
    const uint8_t* in = src.Row(y);
    const uint16_t* above = prefix.Row(y);
    uint16_t* __restrict out = prefix.Row(y + 1);
    for (int x = 0; x < src.width; ++x) out[x] = above[x] + in[x];
  }
}

void StereoCrossMean_Rows(const CrossArms& arms, Plane<const uint16_t> prefix,
                          Plane<const uint16_t> counts, Plane8 mean, uint32_t* __restrict sums,
                          RowRange rows) {
  for (int y : rows) {
    const uint8_t* up = arms.up.Row(y);
    const uint8_t* down = arms.down.Row(y);
    sums[0] = 0;
    for (int x = 0; x < mean.width; ++x) {
      // The 16-bit type undoes the wrap of the prefix: 20 - 65530 becomes 26. This holds while the
      // true sum of a segment is below 65536, so for up to 257 rows of 255.
      const uint16_t segment = prefix.At(x, y + down[x] + 1) - prefix.At(x, y - up[x]);
      sums[x + 1] = sums[x] + segment;
    }

    const uint8_t* left = arms.left.Row(y);
    const uint8_t* right = arms.right.Row(y);
    const uint16_t* count = counts.Row(y);
    uint8_t* out = mean.Row(y);
    for (int x = 0; x < mean.width; ++x) {
      // Half the count rounds to nearest: a sum of 11 over 4 pixels gives 13 / 4 = 3. No count may
      // be 0.
      out[x] = (sums[x + right[x] + 1] - sums[x - left[x]] + count[x] / 2) / count[x];
    }
  }
}

}  // namespace

Status CrossRegionMean(ParallelEngine* pool, MemContext mem, ConstPlane8 src, const CrossArms& arms,
                       Plane8 mean) {
  PlaneBuffer<uint16_t> counts, prefix;
  RETURN_IF_ERROR(counts.Allocate(mem, src.size()));
  RETURN_IF_ERROR(prefix.Allocate(mem, {src.width, src.height + 1}));
  RETURN_IF_ERROR(CountSupport(pool, arms, counts));
  // The prefix is complete before the first strip writes, and `src` is not read again, which is
  // why `mean` may be the same plane.
  StereoPrefixV_Cols(src, prefix);
  return ForEachStripWithScratch<uint32_t>(
      pool, BandsFor(pool, kMatchingBands, src.height), {src.width + 1, 1},
      [&](RowRange rows, Plane<uint32_t> sums) {
        StereoCrossMean_Rows(arms, prefix, counts, mean, sums.data, rows);
      });
}

Status MeasureTexture(ParallelEngine* pool, MemContext mem, Plane<const Pixel3> image,
                      const CrossArms& arms, Plane8 texture) {
  PlaneBuffer<uint8_t> grey;
  CrossArms short_arms;
  RETURN_IF_ERROR(grey.Allocate(mem, image.size()));
  RETURN_IF_ERROR(short_arms.Allocate(mem, image.size()));
  RETURN_IF_ERROR(GreyFromBgr24_Parallel(pool, kMatchingBands, image, grey));
  RETURN_IF_ERROR(ForEachBand(pool, kMatchingBands, image.height, [&](RowRange rows) {
    StereoGradient_Rows(grey, texture, rows);
    StereoPlanes_SubtractAbove(arms, short_arms, kRimPixels, rows);
  }));
  return CrossRegionMean(pool, mem, texture, short_arms, texture);
}

}  // namespace lumiset
