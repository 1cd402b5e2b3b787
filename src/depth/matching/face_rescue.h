// Skin has little texture, so the matcher doubts much of a face that it has in fact matched well.
#pragma once

#include "base/faces.h"
#include "depth/matching/selection.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

struct RescueBoxes {
  Rect box;       // the face and its forehead
  Rect expanded;  // with a margin
};

// The boxes of a full-size face in a plane of `size` that is `scale` times smaller. No side lies
// beyond its last row or column.
RescueBoxes ScaleRoiRect(const FaceRect& face, uint32_t orientation, int scale, Size size,
                         int margin);

// Gives kRescuedWeight to the pixels of weight 0 on each face whose disparity stays put under a
// guided filter. `image` and `winners` are `step` times smaller than the faces' picture.
Status RescueFaces(ParallelEngine* pool, MemContext mem, const FaceArrays& faces, int step,
                   Plane<const Pixel3> image, SearchRange range, const Winners& winners);

}  // namespace lumiset
