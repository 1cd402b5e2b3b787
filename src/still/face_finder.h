// The face detector as a capture uses it.
#pragma once

#include <array>

#include "base/faces.h"
#include "facedetect/face_detector.h"

namespace lumiset {

// A capture is still of use without faces, so no failure of the detector is reported.
class FaceFinder {
 public:
  static constexpr int kMaxFaces = 5;

  FaceFinder();

  // The faces in `image`, valid until the next call. Profiles count as frontal faces.
  FaceArrays Find(const ImageDescriptor& image);

  // Finds no faces from now on.
  void Release() { detector_.reset(); }

 private:
  FaceDetectorOwner detector_;
  std::array<FaceRect, kMaxFaces> rects_ = {};
  std::array<FaceOrientation, kMaxFaces> orientations_ = {};
};

// The frontal orientation, 1 to 4, that is turned as a profile's is. Other codes stay.
constexpr FaceOrientation AsFrontal(FaceOrientation code) {
  constexpr FaceOrientation kFirstProfile = 5, kLastProfile = 12;
  constexpr FaceOrientation kFrontal[] = {1, 2, 2, 4, 4, 3, 3, 1};
  return code >= kFirstProfile && code <= kLastProfile ? kFrontal[code - kFirstProfile] : code;
}

}  // namespace lumiset
