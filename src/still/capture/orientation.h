// The depth stages need the auxiliary camera on the right, so a capture is turned for them and its
// results are turned back. Angles are clockwise, in degrees; for one that is not a quarter turn the
// planes stay as they are, with kUnsupportedFormat.
#pragma once

#include "depth/subject/face_list.h"
#include "still/capture/input_planes.h"

namespace lumiset {

constexpr bool IsQuarterTurn(int degrees) {
  return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270;
}

// What undoes a quarter turn.
constexpr int OppositeTurn(int degrees) { return degrees == 0 ? 0 : 360 - degrees; }

// Replaces each plane by a turned one.
Status RotateInputPlanes(ParallelEngine* pool, int degrees, GuideImage& guide, WorkingPair& pair);

// Undoes a turn by `degrees`.
Status RotateResultBack(int degrees, PlaneBuffer<uint8_t>& map);

// Takes faces along with an image that has `size` before the turn. Other angles change nothing.
void RotateFaceRects(ScaledFaces& faces, Size size, int degrees);

}  // namespace lumiset
