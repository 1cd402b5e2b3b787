// From the faces of a search to what the caller is told.
#pragma once

#include "facedetect/face_detector.h"
#include "facedetect/search/candidate.h"

namespace lumiset {

FaceOrientation OrientationOf(FacePose pose);

// kUpsideDown also for a code that is none.
FaceRotation RotationOf(FaceOrientation orientation);

// The square of the rectangle's width around its centre.
FaceRect FaceRect_Square(const FaceRect& rect);

// Moves a rectangle a quarter of its size towards the chin of a face at this rotation, and cuts it
// at the edge of the image that it meets.
FaceRect FaceRect_ShiftQuarter(FaceRect rect, FaceRotation rotation, Size image);

// Writes the valid faces to `results`, cut to the image that they were found in. All but the
// profiles are then made square, which may take them over its edge again.
void FaceDetect_ConvertResults(const FaceWorkList& faces, Size image, FaceList& results);

// Enlarges the rectangles by `scale` and cuts them to the image.
void ScaleResults(float scale, Size image, FaceList& results);

}  // namespace lumiset
