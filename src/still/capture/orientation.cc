/*
 * Turns planes and face boxes by quarter turns, so that a capture can be matched in one
 * orientation and its result turned back. Planes are turned into new buffers that replace the old
 * ones, while faces are updated in place, one quarter turn at a time.
 */
#include "still/capture/orientation.h"

#include "imagelib/rotate.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

template <typename T>
Status Turn(int degrees, PlaneBuffer<T>& plane) {
  if (!IsQuarterTurn(degrees)) return Status::kUnsupportedFormat;
  if (degrees == 0) return Status::kOk;
  PlaneBuffer<T> turned;
  RETURN_IF_ERROR(turned.Allocate(kProcessHeap, RotatedSize(plane.size(), degrees)));
  RotatePlane<T>(degrees, plane, turned);
  plane = std::move(turned);
  return Status::kOk;
}

// What the frontal orientations 1 to 4 become after one quarter turn.
constexpr uint32_t TurnedOrientation(uint32_t code) {
  // Repeated turns run through 1, 3, 4, 2 and back to 1.
  constexpr uint32_t kTurned[] = {3, 1, 4, 2};
  return code >= 1 && code <= 4 ? kTurned[code - 1] : code;
}

}  // namespace

Status RotateInputPlanes(ParallelEngine* pool, int degrees, GuideImage& guide, WorkingPair& pair) {
  // Four shares of similar cost.
  return ForEachTask(pool, 4, [&](int task) {
    switch (task) {
      case 0:
        return Turn(degrees, guide.colour);
      case 1:
        RETURN_IF_ERROR(Turn(degrees, guide.luma));
        return Turn(degrees, guide.chroma);
      case 2:
        RETURN_IF_ERROR(Turn(degrees, pair.main_luma));
        return Turn(degrees, pair.main_chroma);
      default:
        return Turn(degrees, pair.aux_luma);
    }
  });
}

// The angle is checked before it is reversed, since 360 would become 0 and pass as valid.
Status RotateResultBack(int degrees, PlaneBuffer<uint8_t>& map) {
  return IsQuarterTurn(degrees) ? Turn(OppositeTurn(degrees), map) : Status::kUnsupportedFormat;
}

void RotateFaceRects(ScaledFaces& faces, Size size, int degrees) {
  if (!IsQuarterTurn(degrees)) return;
  // Each pass turns by 90 degrees, and the sides swap for the next one. In a 100x80 image the box
  // (10, 20, 30, 50) becomes (30, 10, 60, 30) in one of 80x100. The subtraction is done in 64
  // bits, so that extreme coordinates saturate instead of overflowing.
  for (int turned = 0; turned < degrees; turned += 90, size = size.Transposed()) {
    const auto from_bottom = [&](int64_t y) { return Saturate<int32_t>(size.height - y); };
    for (int k = 0; k < faces.count; ++k) {
      FaceRect& rect = faces.rects[k];
      rect = {from_bottom(rect.bottom), rect.left, from_bottom(rect.top), rect.right};
      faces.orientations[k] = TurnedOrientation(faces.orientations[k]);
    }
  }
}

}  // namespace lumiset
