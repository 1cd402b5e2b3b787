// The maps through which the matcher's images are sampled: the calibrated ones, seen through a
// rectifying homography and the change from the working to the matching size.
#pragma once

#include "depth_map_estimator/image_process/remap.h"
#include "depth_map_estimator/sizes.h"
#include "linear_algebra/homography.h"

namespace lumiset {

// Fills `dst` from `src`, and gives the whole transform from positions in `src` to positions in
// `dst`: `before` about the centre, then the homography, then `matching` about the centre. For a
// vertical baseline, `before` and the homography are in transposed coordinates.
Homography RectifyMaps_FromHomography(PositionMaps<const float> src, PositionMaps<float> dst,
                                      const Homography& homography, int rotation,
                                      AxisScales matching, AxisScales before);

// Each entry of `dst` becomes `src` (at least 4 x 4), interpolated at the entry's image under
// `to_source`. Beyond the border it repeats the outermost cells.
void MapCompose_Homography(PositionMaps<const float> src, PositionMaps<float> dst,
                           const Homography& to_source);

}  // namespace lumiset
