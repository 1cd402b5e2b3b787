// Refinement of a map along the colour edges of its image.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// Gives neighbouring pixels of like colour like values, each staying as near to its own value as
// its confidence (0 to 1) asks. The three planes have one size. The map is unchanged when memory
// runs out, and also when the solution does not converge, which is no failure.
Status EdgeAwareSolver_Refine(MemContext context, Plane<const Pixel3> guide, Plane8 map,
                              Plane<const float> confidence);

}  // namespace lumiset
