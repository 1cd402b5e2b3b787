#include "video/render/blur.h"

#include "filters/gaussian.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

struct BlurFamily {
  int luma_taps;
  int chroma_taps;
};

constexpr BlurFamily kFamilies[] = {{5, 3}, {7, 3}, {9, 5}};

}  // namespace

Status VideoEngine_BlurLayers(MemContext scratch, ParallelEngine* pool, BlurMode mode,
                              const Layer& quarter, const Layer& blurred_quarter,
                              const Layer& blurred_half) {
  const BlurFamily family = kFamilies[static_cast<size_t>(mode)];
  ParallelEngine* quarter_pool = PoolFor(pool, quarter.luma.size());
  RETURN_IF_ERROR(Gaussian_Parallel(quarter_pool, kVideoBands, quarter.luma, blurred_quarter.luma,
                                    family.luma_taps, scratch));
  RETURN_IF_ERROR(GaussianUV_Parallel(quarter_pool, kVideoBands, quarter.chroma,
                                      blurred_quarter.chroma, family.chroma_taps, scratch));
  return VideoUpsample_Layer(PoolFor(pool, blurred_half.luma.size()), blurred_quarter,
                             blurred_half);
}

}  // namespace lumiset
