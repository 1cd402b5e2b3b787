#include "video/render/compose.h"

#include "filters/blend.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

void RestoreRow(const uint8_t* __restrict source, const uint8_t* __restrict strength,
                uint8_t threshold, int width, uint8_t* __restrict out) {
  const int blocks = width / 2;
  for (int x = 0; x < blocks; ++x) {
    const uint8_t keep = strength[x] <= threshold ? 0 : 255;
    out[2 * x] = (out[2 * x] & keep) | (source[2 * x] & ~keep);
    out[2 * x + 1] = (out[2 * x + 1] & keep) | (source[2 * x + 1] & ~keep);
  }
  if (strength[blocks - 1] <= threshold) out[width - 1] = source[width - 1];
}

}  // namespace

Status VideoCompose_Layers(ParallelEngine* pool, const Layer& sharp, const Layer& blurred,
                           ConstPlane8 strength, const Layer& out) {
  pool = PoolFor(pool, strength.size());
  RETURN_IF_ERROR(BlendByMask(pool, kVideoBands, sharp.luma, blurred.luma, out.luma, strength));
  return BlendChromaByMask(pool, kVideoBands, sharp.chroma, blurred.chroma, out.chroma, strength);
}

Status VideoCompose_FinalBlend(ParallelEngine* pool, ConstPlane8 source, ConstPlane8 strength,
                               int threshold, Plane8 out) {
  const uint8_t limit = std::clamp(threshold, 1, 255);
  return ForEachBand(PoolFor(pool, out.size()), kVideoBands, out.height, [&](RowRange rows) {
    for (int y : rows)
      RestoreRow(source.Row(y), strength.ClampedRow(y / 2), limit, out.width, out.Row(y));
  });
}

}  // namespace lumiset
