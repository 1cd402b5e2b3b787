// How much each pixel counts in the disk means of its neighbours.
#pragma once

#include "dof/planes.h"

namespace lumiset {

struct WeightInputs {
  ConstPlane8 near;       // highlights count only well behind the focus, where this is below 19
  ConstPlane8 highlight;  // raises the weight up to 90 times
  ConstPlane8 closeness;  // below 127; what is in focus weighs least, and so leaves no halo
};

// Weights are capped so that 255 times their sum over `kernel_area` pixels fits in 31 bits. `heavy`
// is 255 where one is above 255, which only a highlight's can be, else 0.
Status DofLayer_WeightTable_Parallel(ParallelEngine* pool, const WeightInputs& in, int kernel_area,
                                     Plane<int16_t> weights, Plane8 heavy);

}  // namespace lumiset
