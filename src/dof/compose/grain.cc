#include "dof/compose/grain.h"

#include "base/saturate.h"
#include "dof/compose/noise.h"
#include "filters/box.h"
#include "filters/gaussian.h"
#include "filters/median.h"
#include "filters/phase_kernels.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// Adds `offset(x, y)` to the pixels that count as blurred, or to all.
template <typename Offset>
Status AddToBlurred(ParallelEngine* pool, const GrainInputs& in, bool everywhere, Plane8 rendered,
                    const Offset& offset) {
  const int threshold = everywhere ? 0 : in.level_base <= 2 ? 1 : 2;
  return ForEachBand(pool, kDofBands, rendered.height, [&](RowRange rows) {
    const int width = rendered.width;
    for (int y : rows) {
      const uint8_t* levels = in.levels.Row(y / 2);
      const uint8_t* mask = in.mask.Row(y / 2);
      uint8_t* __restrict out = rendered.Row(y);
      for (int x = 0; x < width; ++x) {
        if (mask[x / 2] || levels[x / 2] >= threshold) out[x] = ClampToByte(out[x] + offset(x, y));
      }
    }
  });
}

// Grain and faint texture have a small amplitude; edges, which must stay blurred, a large one.
Status AddSourceDetail(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                       const GrainInputs& in, Plane8 rendered) {
  if (settings.detail_limit < 1 || settings.box_radius < 1) return Status::kOk;
  PlaneBuffer<uint8_t> mean;
  RETURN_IF_ERROR(mean.Allocate(context, rendered.size()));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, in.source, mean, settings.box_radius));
  return AddToBlurred(pool, in, false, rendered, [&](int x, int y) {
    const int detail = in.source.At(x, y) - mean.At(x, y);
    return std::abs(detail) <= settings.detail_limit ? detail : 0;
  });
}

Status SmoothNoise(ParallelEngine* pool, int smoothing, ConstPlane8 raw, Plane8 smooth) {
  switch (smoothing) {
    case 1:
      return MedianCorner3_Parallel(pool, kDofBands, raw, smooth);
    case 2:
      return MedianCross5_Parallel(pool, kDofBands, raw, smooth);
    case 3:
      return Gaussian3x3_Parallel(pool, kDofBands, raw, smooth);
    default:
      return CopyPlane_Parallel(pool, raw, smooth);
  }
}

Status MakeSmoothNoise(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                       const GrainInputs& in, PlaneBuffer<uint8_t>& smooth) {
  const int step = in.full_size_noise ? 1 : 2;
  const Size size = {in.source.width / step, in.source.height / step};
  const ConstPlane8 seeds = {in.source.data, 2, size.height, in.source.stride * step};
  PlaneBuffer<uint8_t> raw;
  RETURN_IF_ERROR(AllocatePlanes(context, size, smooth, raw));
  RETURN_IF_ERROR(GenerateNoise(pool, settings.sigma, settings.density, seeds, raw));
  return SmoothNoise(pool, settings.noise_smoothing, raw, smooth);
}

Status AddSyntheticGrain(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                         const GrainInputs& in, Plane8 rendered) {
  const bool in_range = settings.sigma > 0 && settings.sigma <= kMaxNoiseSigma &&
                        settings.density >= 0 && settings.density < 1;
  if (!in_range) return Status::kOk;

  PlaneBuffer<uint8_t> smooth, noise;
  RETURN_IF_ERROR(MakeSmoothNoise(context, pool, settings, in, smooth));
  RETURN_IF_ERROR(noise.Allocate(context, rendered.size()));
  const auto resample = in.full_size_noise ? SubpixelShift_Rows : Upscale2xOffset_Rows;
  RETURN_IF_ERROR(ForEachBand(pool, BandsFor(pool, 4, noise.height, 2), [&](RowRange rows) {
    return resample(smooth, noise, kNoNoise, rows);
  }));
  return AddToBlurred(pool, in, settings.everywhere, rendered,
                      [&](int x, int y) { return noise.At(x, y) - kNoNoise; });
}

}  // namespace

Status GrainFilter(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                   const GrainInputs& in, Plane8 rendered) {
  switch (settings.mode) {
    case kSourceDetailGrain:
      return AddSourceDetail(context, pool, settings, in, rendered);
    case kSyntheticGrain:
      return AddSyntheticGrain(context, pool, settings, in, rendered);
    default:
      return Status::kOk;
  }
}

}  // namespace lumiset
