// Matching makes near objects too fat. This prepares a map for the solver accordingly.
#pragma once

#include "depth/levels/level_map.h"

namespace lumiset {

// Lowers the weights on both sides of the edges of near objects, and gives the holes away from them
// the farthest value around. Weights are at most kConfidentWeight, and afterwards at least 1. Both
// sides of the map are at least 2.
Status FillHolesAndWeighEdges(ParallelEngine* pool, MemContext mem, MapRange range, Plane8 map,
                              WeightPlane weights);

}  // namespace lumiset
