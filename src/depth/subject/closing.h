// The map around a face without its narrow near parts, which are mostly flaws.
#pragma once

#include "base/plane.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Closes `map` over about 25 pixels into `closed`. `busy` tells that this changes four or more
// large regions by more than `tolerance`: such structure is real, and must be left alone.
Status CloseMap(ParallelEngine* pool, ConstPlane8 map, int tolerance, Plane8 closed, bool& busy);

}  // namespace lumiset
