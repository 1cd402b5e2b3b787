// Filling the zeros of a map.
#pragma once

#include "base/plane.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Gives each hole the mean of the values within `radius` whose colour in `guide` differs from its
// own by less than `threshold` (1 to 255), or failing that, of the others. A very dark or bright
// hole, whose colour says little, takes the farther of the two. The planes are mirrored at their
// borders, and the destination may be the source.
Status DisparityHoleFill_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane<const Pixel3> guide,
                                  Plane8 dst, int radius, int threshold);

// Gives each hole the value left of it, or right of it at the start of a row.
void FillHolesAlongRows(Plane8 map);

}  // namespace lumiset
