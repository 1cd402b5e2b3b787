// Closing the flaws of the map around each person's head and shoulders.
#pragma once

#include "base/faces.h"
#include "base/plane.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// The planes have the map's size, the chroma half of it.
struct BodyRefineInput {
  FaceArrays faces;  // may reach beyond the map
  ConstPlane8 luma;
  ConstChromaPlane chroma;  // V, U
  ConstPlane8 matched;      // the map before any refinement: 0 where nothing was matched
  int map_min = 0;          // over all pixels of the map as it is now
  int map_max = 0;
};

// In a box around each face, replaces small regions that stand out from the closed map by the
// closed map, unless they have the colour of that face's skin. Large ones stay.
Status MaskRefine_A(ParallelEngine* pool, const BodyRefineInput& input, Plane8 map);

// The same, but large regions that lie mostly inside MaskRefine_C's mask are replaced too.
Status MaskRefine_B(ParallelEngine* pool, const BodyRefineInput& input, ConstPlane8 subject_mask,
                    Plane8 map);

}  // namespace lumiset
