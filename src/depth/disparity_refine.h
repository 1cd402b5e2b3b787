// From the matcher's raw map to one that can be rendered.
#pragma once

#include "depth/solver/bilateral_solver.h"

namespace lumiset {

// Smooths `map` along the edges of the picture, removes stray regions and fills its holes (zeros).
// All planes have one size, and every confidence is at least 1. Without a solver the first
// smoothing is left out; with an empty `guide` (the picture in colour), holes are only filled along
// their rows.
Status DisparityRefine(ParallelEngine* pool, const BilateralSolver* solver,
                       Plane<const Pixel3> guide, ConstWeightPlane confidence, Plane8 map);

}  // namespace lumiset
