// Where sharp and blurred parts of the picture meet.
#pragma once

#include "dof/planes.h"

namespace lumiset {

// 255 on the outline of what is in focus: where the levels around a pixel reach below twice `base`
// and rise by more than `base`. Else 0. The mask may be one of the inputs.
Status DofLayer_TransitionMask_Parallel(ParallelEngine* pool, ConstPlane8 local_min,
                                        ConstPlane8 local_max, Plane8 mask, int base);

// The 1 2 1 blur of `src` where the mask is not 0. The rest of `dst`, and its outermost rows and
// columns, stay as they are.
Status DofLayer_MaskedGaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src,
                                           Plane8 dst, ConstPlane8 mask);

// Puts the full-size `sharp` back into `out` where the half-size `levels` are in focus, fading out
// from half of `base` to one `step` above it. The full sizes are even.
Status DofLayer_RestoreSharp_Parallel(ParallelEngine* pool, int bands, ConstPlane8 sharp,
                                      ConstPlane8 levels, int base, float step, Plane8 out);

}  // namespace lumiset
