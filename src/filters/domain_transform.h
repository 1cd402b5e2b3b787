// Edge-preserving smoothing by the domain transform, in its normalised-convolution form.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// Smooths `image` in place over about `sigma_spatial` pixels, but not across steps much above
// `sigma_range` levels. Their ratio must be a whole number from 0 to 255, else kInvalidArgument.
// Work planes come from `context`; a failure leaves the image untouched.
Status DomainTransformFilter(ParallelEngine* pool, Plane8 image, int iterations, MemContext context,
                             float sigma_spatial, float sigma_range);

}  // namespace lumiset
