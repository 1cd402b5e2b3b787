#include "dof/levels/level_map.h"

#include "filters/blend.h"
#include "filters/box.h"
#include "filters/masked_median.h"
#include "filters/masks.h"
#include "filters/morphology.h"

namespace lumiset {
namespace {

// The level above which a pixel counts as clearly blurred: three layers up, or a quarter of them.
int ClearlyBlurredLevel(const LevelMapInputs& in) {
  const float step = in.scale.Step(in.layer_count) * (in.halve_step ? 0.5f : 1.0f);
  const float base = static_cast<float>(in.scale.base);
  const float quarter = step * static_cast<float>(in.layer_count) * 0.25f;
  return static_cast<int>(std::min(3 * step, quarter) + base);
}

// The depth below which a pixel is clearly in front of the focus.
int ForegroundDepth(const LevelScale& scale) {
  if (scale.top <= 2 * scale.limit) return 0;
  const auto beyond = std::upper_bound(scale.curve.begin(), scale.curve.end(), 2 * scale.limit);
  return scale.focus + 1 - std::max(static_cast<int>(beyond - scale.curve.begin()), 1);
}

// Smooths `level` and `closeness` into the planes of `out`, but not across the outline of what is
// in focus: that stays crisp against the background, while a blurred foreground spills over it.
Status DofLayer_MaskedBoxSmooth(ParallelEngine* pool, const LevelMapInputs& in, ConstPlane8 level,
                                ConstPlane8 closeness, Plane8 mask, const LevelPlanes& out) {
  const int radius = in.layer_count > 13 ? 9 : in.layer_count / 2 + 3;
  const int feather = std::min(radius - 2, 3);
  const Plane8 blurred = out.closeness, scratch = out.level;  // both free until the last step

  // The blurred foreground, grown by the radius.
  RETURN_IF_ERROR(ThresholdBelow(pool, kDofBands, in.depth, mask, ForegroundDepth(in.scale)));
  RETURN_IF_ERROR(ThresholdAbove(pool, kDofBands, level, blurred, ClearlyBlurredLevel(in)));
  RETURN_IF_ERROR(MaskAnd(pool, kDofBands, mask, blurred, mask));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, mask, scratch, radius));
  RETURN_IF_ERROR(BinarizeNonZero(pool, kDofBands, scratch));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, scratch, mask, feather));

  // All that is blurred, shrunk by the radius.
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, blurred, scratch, radius));
  RETURN_IF_ERROR(ThresholdAbove(pool, kDofBands, scratch, blurred, 254));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, blurred, scratch, feather));
  RETURN_IF_ERROR(MaxInPlace(pool, kDofBands, mask, scratch));

  const auto smooth = [&](ConstPlane8 src, Plane8 dst) {
    RETURN_IF_ERROR(BoxFilter_Parallel(pool, src, dst, radius));
    return BlendByMask(pool, kDofBands, src, dst, dst, mask);
  };
  RETURN_IF_ERROR(smooth(closeness, out.closeness));
  return smooth(level, out.level);
}

// At the disparity map's size.
Status ComputeSmoothPlanes(MemContext context, ParallelEngine* pool, const LevelMapInputs& in,
                           const LevelPlanes& out) {
  PlaneBuffer<uint8_t> level, closeness, mask;
  RETURN_IF_ERROR(AllocatePlanes(context, in.depth.size(), level, closeness, mask));
  const LevelPlanes raw = {.level = level, .near = out.level, .closeness = out.closeness};
  RETURN_IF_ERROR(DofLayer_LevelCurves_Parallel(pool, in.depth, in.scale, raw));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, raw.near, out.near, in.layer_count / 2));
  RETURN_IF_ERROR(MaxFilter3x3_Parallel(pool, kDofBands, raw.closeness, closeness));
  return DofLayer_MaskedBoxSmooth(pool, in, level, closeness, mask, out);
}

Status DofLayer_Upsample3Planes(ParallelEngine* pool, const LevelPlanes& src,
                                const LevelPlanes& dst) {
  RETURN_IF_ERROR(Rescale(pool, src.level, dst.level));
  RETURN_IF_ERROR(Rescale(pool, src.near, dst.near));
  return Rescale(pool, src.closeness, dst.closeness);
}

// Rounds off the steps that the outlines in the disparity map have.
Status RoundOffOutlines(MemContext context, ParallelEngine* pool, ConstPlane8 region_mask,
                        int radius, Plane8 levels) {
  PlaneBuffer<uint8_t> stepped;
  RETURN_IF_ERROR(stepped.Allocate(context, levels.size()));
  RETURN_IF_ERROR(CopyPlane_Parallel(pool, levels, stepped));
  return MaskedMedianFullRes_Parallel(pool, kDofFineBands, stepped, levels, region_mask, radius);
}

}  // namespace

Status DofRenderer_ComputeLevelMap(MemContext context, ParallelEngine* pool,
                                   const LevelMapInputs& in, const LevelPlanes& out) {
  const bool same_size = in.depth.size() == out.level.size();
  if (same_size) {
    RETURN_IF_ERROR(ComputeSmoothPlanes(context, pool, in, out));
  } else {
    PlaneBuffer<uint8_t> level, near, closeness;
    RETURN_IF_ERROR(AllocatePlanes(context, in.depth.size(), level, near, closeness));
    RETURN_IF_ERROR(ComputeSmoothPlanes(context, pool, in, {level, near, closeness}));
    RETURN_IF_ERROR(DofLayer_Upsample3Planes(pool, {level, near, closeness}, out));
  }
  return RoundOffOutlines(context, pool, in.region_mask, same_size ? 3 : 4, out.level);
}

}  // namespace lumiset
