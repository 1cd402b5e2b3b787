// Giving faces back the depth that smoothing took from them.
#pragma once

#include "base/buffer.h"
#include "base/faces.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Around each face of a plausible size, blends the textured pixels that the refinement pushed
// somewhat farther back towards their `unrefined` values, and marks them 255 in `subject_mask`.
// Without faces nothing is touched; with faces an empty mask is first allocated (process heap) and
// cleared. All planes have the map's size. Faces may reach beyond it.
Status MaskRefine_C(ParallelEngine* pool, ConstPlane8 unrefined, Plane8 map, ConstPlane8 texture,
                    PlaneBuffer<uint8_t>& subject_mask, const FaceArrays& faces);

}  // namespace lumiset
