/*
 * Converts semi-planar YUV to B, G, R and swaps the bytes of chroma pairs, with the rows shared
 * out over a pool. Both conversions end in the same row loop, which expects one V, U pair per
 * pixel. Half-size chroma is first widened into a buffer on the stack; chroma at full size goes
 * straight in.
 */
#include "filters/yuv.h"

#include <array>

#include "filters/byte_pairs.h"
#include "imagelib/color/yuv_q14.h"

namespace lumiset {
namespace {

void ConvertRow(const uint8_t* __restrict luma, const ChromaPair* __restrict vu,
                Pixel3* __restrict bgr, int width) {
  for (int x = 0; x < width; ++x) {
    const Pixel3 pixel = YuvToBgrQ14(luma[x], vu[x].second, vu[x].first);
    for (int c = 0; c < 3; ++c) bgr[x].channel[c] = pixel.channel[c];
  }
}

// Repeats each pair for its two columns, a stretch at a time, and converts both rows with them.
void YuvSemiPlanarToRgb_Rows(ConstPlane8 luma, ConstChromaPlane vu, Plane<Pixel3> bgr,
                             RowRange chroma_rows) {
  constexpr int kStretch = 512;
  std::array<ChromaPair, kStretch> repeated;
  // Everything stays even from here, so x / 2 is exact and count / 2 pairs fill a stretch. A width
  // of 1027 becomes 1026, in stretches of 512, 512 and 2.
  const int width = RoundDown(bgr.width, 2);
  for (int row : chroma_rows) {
    for (int x = 0; x < width; x += kStretch) {
      const int count = std::min(kStretch, width - x);
      const ChromaPair* pairs = vu.Row(row) + x / 2;
      for (int i = 0; i < count / 2; ++i) repeated[2 * i] = repeated[2 * i + 1] = pairs[i];
      for (int y : {2 * row, 2 * row + 1}) {
        ConvertRow(luma.Row(y) + x, repeated.data(), bgr.Row(y) + x, count);
      }
    }
  }
}

}  // namespace

Status YuvSemiPlanarToRgb_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                   ConstChromaPlane vu, Plane<Pixel3> bgr) {
  // Strips are counted in chroma rows, each standing for two rows of output, so no two strips
  // write the same row.
  return ForEachStrip(pool, bands, bgr.size().Halved(),
                      [&](RowRange rows) { YuvSemiPlanarToRgb_Rows(luma, vu, bgr, rows); });
}

Status YuvSemiPlanarToRgbNeon_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                       ConstChromaPlane vu, Plane<Pixel3> bgr) {
  return ForEachStrip(pool, bands, bgr.size(), [&](RowRange rows) {
    for (int y : rows) ConvertRow(luma.Row(y), vu.Row(y), bgr.Row(y), bgr.width);
  });
}

Status SwapChromaPairs(ParallelEngine* pool, int bands, ChromaPlane chroma) {
  return ForEachBand(pool, bands, chroma.height, [&](RowRange rows) {
    for (int y : rows) {
      ForEachVector<uint16_t>(chroma.width, [row = chroma.Row(y)](auto d, int x) {
        // Both bytes of each pair are loaded before either is stored, so the swap works in place.
        const auto pairs = LoadBytePairs(d, row + x);
        StoreBytePairs(d, pairs.second, pairs.first, row + x);
      });
    }
  });
}

}  // namespace lumiset
