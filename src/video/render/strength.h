// From depth to the strength of the blur, 0 for sharp. All planes have the map's size.
#pragma once

#include "base/histogram.h"
#include "base/plane.h"
#include "filters/box.h"
#include "video/render/band_pool.h"
#include "video/render/depth_estimate.h"

namespace lumiset {

// The focus within an estimate's range, and how many levels of the scene lie on either side of it.
struct FocusExtents {
  // The estimate must have a range.
  static FocusExtents Of(const DepthEstimate& estimate, int focus);

  int Radius() const { return std::max(above, below); }

  int focus = 0;
  int above = 0;  // farther
  int below = 0;
};

// Each pixel's distance from the focus, in levels. A background shallower than the foreground is
// stretched, up to twice, and the foreground is capped at `cap_sixteenths` of the radius.
void VideoEngine_StrengthMap(ConstPlane8 map, Plane8 out, const FocusExtents& extents,
                             int cap_sixteenths);

// From distance to strength: a ramp between the margins of the radius, up to a top that grows with
// `level`, and a faint slope before it.
LevelTable VideoEngine_BuildBlurLut(int level, int radius, float far_margin, float near_margin);

inline void VideoMap_ApplyLut(ConstPlane8 src, Plane8 dst, const LevelTable& table) {
  MapLevels(src, dst, table);
}

// Its row sums come from `scratch`.
inline Status VideoMap_BoxSmooth(MemContext scratch, ParallelEngine* pool, ConstPlane8 src,
                                 Plane8 dst, int radius) {
  return BoxFilter_Parallel(PoolFor(pool, src.size()), src, dst, radius, scratch);
}

// Mixes `previous` into `current`, which keeps a share of `weight`. Unlike BlendBytes, the two
// weights are 128ths that add up to 128, so that a strength that stays the same is kept exactly.
void VideoMap_TemporalBlend(Plane8 current, ConstPlane8 previous, float weight);

}  // namespace lumiset
