// Smoothing that keeps steps: box filters along rows and columns, in coordinates that are stretched
// wherever the guide changes.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Smooths a map with itself as the guide. `sigma_space` is in pixels and `sigma_range` in levels;
// their ratio counts up to 128. Means are rounded down, so each iteration can lower a flat region
// by two levels. On failure the map is unchanged.
Status DomainTransform_SmoothMap(MemContext context, Plane8 map, int iterations, float sigma_space,
                                 float sigma_range);

// The same along the edges of a colour image, for a map with `channels` interleaved values for each
// pixel of the guide.
Status DomainTransform_SmoothGuided(MemContext context, Plane<const Pixel3> guide,
                                    Plane<uint16_t> map, int channels, int iterations,
                                    float sigma_space, float sigma_range);

}  // namespace lumiset
