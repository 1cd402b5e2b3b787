/*
 * Mixes sharp and blurred half-size layers by a strength map, and puts source luma back into the
 * full-size picture where the strength is low. The final blend reads what `out` already holds and
 * changes only the restored pixels, so the blurred luma has to be there first.
 */
#include "video/render/compose.h"

#include "filters/blend.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

// The final blend moves whole blocks of two rows.
constexpr int kBlockRows = 2;
constexpr int kMaxFinalBlendBands = 16;

void RestoreRow(const uint8_t* __restrict source, const uint8_t* __restrict strength,
                uint8_t threshold, int width, uint8_t* __restrict out) {
  const int blocks = width / 2;
  for (int x = 0; x < blocks; ++x) {
    // An all-or-nothing mask picks `out` or `source` without a branch for each pixel.
    const uint8_t keep = strength[x] <= threshold ? 0 : 255;
    out[2 * x] = (out[2 * x] & keep) | (source[2 * x] & ~keep);
    out[2 * x + 1] = (out[2 * x + 1] & keep) | (source[2 * x + 1] & ~keep);
  }
  // At width 7, the three blocks end at column 5 and this settles column 6 with the last block's
  // strength. At an even width it repeats a decision already made. The width must be at least 2.
  if (strength[blocks - 1] <= threshold) out[width - 1] = source[width - 1];
}

}  // namespace

Status VideoCompose_Layers(ParallelEngine* pool, const Layer& sharp, const Layer& blurred,
                           ConstPlane8 strength, const Layer& out) {
  RETURN_IF_ERROR(BlendByMask(PoolFor(pool, strength.size()), kVideoBands, sharp.luma, blurred.luma,
                              out.luma, strength));
  return VideoCompose_Chroma(pool, sharp, blurred, strength, out);
}

Status VideoCompose_Chroma(ParallelEngine* pool, const Layer& sharp, const Layer& blurred,
                           ConstPlane8 strength, const Layer& out) {
  return BlendChromaByMask(PoolFor(pool, strength.size()), kVideoBands, sharp.chroma,
                           blurred.chroma, out.chroma, strength);
}

Status VideoCompose_FinalBlend(ParallelEngine* pool, int bands, ConstPlane8 source,
                               ConstPlane8 strength, int threshold, Plane8 out) {
  // Clamping precedes the narrowing to 8 bits, where 300 would turn into 44.
  const uint8_t limit = std::clamp(threshold, 1, 255);
  const Bands split = BandsFor(pool, std::min(bands, kMaxFinalBlendBands), out.height, kBlockRows);
  return ForEachBand(pool, split, [&](RowRange rows) {
    VideoCompose_FinalBlendBand(source, strength, limit, out, rows);
  });
}

void VideoCompose_FinalBlendBand(ConstPlane8 source, ConstPlane8 strength, uint8_t threshold,
                                 Plane8 out, RowRange rows) {
  // With 1081 rows over 540 of strength, row 1080 asks for row 540 and is clamped to 539.
  for (int y : rows)
    RestoreRow(source.Row(y), strength.ClampedRow(y / 2), threshold, out.width, out.Row(y));
}

}  // namespace lumiset
