/*
 * Adds small signed offsets to the rendered luma, taken either from the source's own fine detail
 * or from drawn noise, as the mode says. The detail path takes a box mean of the source, then adds
 * back what differs little from it. The noise path draws a plane seeded by source pixels, smooths
 * it, resamples it to full size and adds it; each stage reads the plane that the one before it
 * filled. Both paths change the rendered plane only in their last stage, so an earlier failure
 * leaves it as it was.
 */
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

// The level from which a pixel counts as blurred: not half the base, whatever it may seem.
int BlurredLevel(int level_base) { return level_base <= 2 ? 1 : 2; }

// Adds `offset(x, y)` to the pixels that count as blurred: those of a level from `threshold` on,
// and those under the mask.
template <typename Offset>
void AddWhereBlurred(const GrainInputs& in, int threshold, Plane8 rendered, RowRange rows,
                     const Offset& offset) {
  for (int y : rows) {
    // Levels and mask are at half size, so one entry decides for a block of 2 by 2 pixels: rows 6
    // and 7 both read row 3.
    const uint8_t* levels = in.levels.Row(y / 2);
    const uint8_t* mask = in.mask.Row(y / 2);
    uint8_t* __restrict out = rendered.Row(y);
    for (int x = 0; x < rendered.width; ++x) {
      // With a threshold of 2, a pixel of level 1 changes only under the mask. The offset may be
      // negative, and the sum is clamped, not wrapped.
      if (mask[x / 2] || levels[x / 2] >= threshold) out[x] = ClampToByte(out[x] + offset(x, y));
    }
  }
}

// Grain and faint texture have a small amplitude; edges, which must stay blurred, a large one.
void GrainFilter_DetailRows(const GrainInputs& in, ConstPlane8 mean, int limit, Plane8 rendered,
                            RowRange rows) {
  AddWhereBlurred(in, BlurredLevel(in.level_base), rendered, rows, [&](int x, int y) {
    // With a limit of 6, a source of 100 over a mean of 96 gives back 4, while a mean of 80 gives
    // a detail of 20, which is dropped whole, not cut to 6.
    const int detail = in.source.At(x, y) - mean.At(x, y);
    return std::abs(detail) <= limit ? detail : 0;
  });
}

// Each band begins its pattern afresh, from the first pixel of its first row.
void GrainFilter_NoiseFullRows(const NoiseSource& source, ConstPlane8 sharp, Plane8 noise,
                               RowRange rows) {
  source.Draw(sharp, noise, rows);
}

// Noise row y takes its seeds from row 2y.
void GrainFilter_NoiseHalfRows(const NoiseSource& source, ConstPlane8 sharp, Plane8 noise,
                               RowRange rows) {
  source.Draw({sharp.data, sharp.width, sharp.height / 2, 2 * sharp.stride}, noise, rows);
}

void GrainFilter_AddNoiseRows(ConstPlane8 noise, Plane8 rendered, RowRange rows) {
  for (int y : rows) {
    const uint8_t* grain = noise.Row(y);
    uint8_t* __restrict out = rendered.Row(y);
    // Noise is stored around 128: a grain of 125 takes 3 off the pixel.
    for (int x = 0; x < rendered.width; ++x) out[x] = ClampToByte(out[x] + grain[x] - kNoNoise);
  }
}

void GrainFilter_AddNoiseMaskedRows(const GrainInputs& in, ConstPlane8 noise, Plane8 rendered,
                                    RowRange rows) {
  AddWhereBlurred(in, BlurredLevel(in.level_base), rendered, rows,
                  [&](int x, int y) { return noise.At(x, y) - kNoNoise; });
}

Status AddSourceDetail(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                       const GrainInputs& in, Plane8 rendered) {
  if (settings.detail_limit < 1 || settings.box_radius < 1) return Status::kOk;
  PlaneBuffer<uint8_t> mean;
  RETURN_IF_ERROR(mean.Allocate(context, rendered.size()));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, in.source, mean, settings.box_radius));
  return ForEachBand(pool, kDofBands, rendered.height, [&](RowRange rows) {
    GrainFilter_DetailRows(in, mean, settings.detail_limit, rendered, rows);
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
    // Other settings still have to fill `smooth`, which the caller goes on to read.
    default:
      return CopyPlane_Parallel(pool, raw, smooth);
  }
}

Status MakeSmoothNoise(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                       const GrainInputs& in, PlaneBuffer<uint8_t>& smooth) {
  const int step = in.full_size_noise ? 1 : 2;
  const Size size = {in.source.width / step, in.source.height / step};
  PlaneBuffer<uint8_t> raw;
  RETURN_IF_ERROR(AllocatePlanes(context, size, smooth, raw));
  const NoiseSource source(settings.sigma, settings.density);
  const auto draw = in.full_size_noise ? GrainFilter_NoiseFullRows : GrainFilter_NoiseHalfRows;
  // Draw restarts its generator from the first row of each band, so the split into bands is part
  // of the pattern: another split would give other grain from the same picture.
  RETURN_IF_ERROR(ForEachBand(pool, kDofBands, raw.height,
                              [&](RowRange rows) { draw(source, in.source, raw, rows); }));
  return SmoothNoise(pool, settings.noise_smoothing, raw, smooth);
}

Status AddSyntheticGrain(MemContext context, ParallelEngine* pool, const GrainSettings& settings,
                         const GrainInputs& in, Plane8 rendered) {
  // NoiseSource divides by sigma and stores its values in bytes: at the greatest sigma, 20, they
  // reach 60 either way, from 68 to 188. A density of 1 would leave every pixel at kNoNoise. A NaN
  // fails these tests too, and so adds nothing.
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
  return ForEachBand(pool, kDofBands, rendered.height, [&](RowRange rows) {
    if (settings.everywhere) return GrainFilter_AddNoiseRows(noise, rendered, rows);
    GrainFilter_AddNoiseMaskedRows(in, noise, rendered, rows);
  });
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
