/*
 * Turns the faces of a search into rectangles and orientation codes for the caller.
 * FaceDetect_ConvertResults works in the coordinates of the image the faces were found in, and
 * ScaleResults then carries the list to a larger image. OrientationOf and RotationOf read the same
 * table in opposite directions.
 */
#include "facedetect/results.h"

#include <algorithm>
#include <span>

#include "base/saturate.h"

namespace lumiset {
namespace {

// One row per view and one column per rotation less one. Front and half views share their codes,
// so a code can't tell them apart, but no code stands in two columns, so it does give the
// rotation.
constexpr FaceOrientation kOrientations[kFaceViews][kRotations] = {
    {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {5, 7, 11, 9}, {12, 6, 10, 8}};

FaceRect CutTo(Size image, const FaceRect& rect) {
  return {std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, image.width - 1),
          std::min(rect.bottom, image.height - 1)};
}

}  // namespace

FaceOrientation OrientationOf(FacePose pose) { return kOrientations[pose.view][pose.rotation - 1]; }

FaceRotation RotationOf(FaceOrientation orientation) {
  for (FaceRotation rotation : kAllRotations) {
    for (const auto& codes : kOrientations) {
      if (codes[rotation - 1] == orientation) return rotation;
    }
  }
  return kUpsideDown;
}

// {10, 20, 30, 50} has its centre at 20, 35 and half a width of 10, which gives {10, 25, 30, 45}.
FaceRect FaceRect_Square(const FaceRect& rect) {
  const int x = RoundShift(rect.left + rect.right, 1), y = RoundShift(rect.top + rect.bottom, 1);
  const int half = RoundShift(rect.right - rect.left, 1);
  return {x - half, y - half, x + half, y + half};
}

FaceRect FaceRect_ShiftQuarter(FaceRect rect, FaceRotation rotation, Size image) {
  const bool vertical = rotation == kUpright || rotation == kUpsideDown;
  int32_t& low = vertical ? rect.top : rect.left;
  int32_t& high = vertical ? rect.bottom : rect.right;
  // Taken before either edge moves: in a tall enough image, an upright face from 100 to 200 goes
  // to 125 to 225.
  const int quarter = (high - low) >> 2;
  if (rotation == kUpright || rotation == kTurnedLeft) {
    low += quarter;
    high = std::min(high + quarter, (vertical ? image.height : image.width) - 2);
  } else {
    low = std::max(low - quarter, 0);
    high -= quarter;
  }
  return rect;
}

void FaceDetect_ConvertResults(const FaceWorkList& faces, Size image, FaceList& results) {
  results.count = 0;
  for (const KnownFace& face : faces.Faces()) {
    if (!face.valid) continue;
    const FaceRect rect = CutTo(image, face.rect);
    results.rects[results.count] = face.pose.view < kLeftView ? FaceRect_Square(rect) : rect;
    results.orientations[results.count++] = OrientationOf(face.pose);
  }
}

void ScaleResults(float scale, Size image, FaceList& results) {
  const auto scale_q10 = Saturate<int64_t>(scale * 1024);
  const auto scaled = [&](int position) { return Saturate<int>((position * scale_q10) >> 10); };
  for (FaceRect& rect : std::span(results.rects, results.count)) {
    rect = CutTo(image,
                 {scaled(rect.left), scaled(rect.top), scaled(rect.right), scaled(rect.bottom)});
  }
}

}  // namespace lumiset
