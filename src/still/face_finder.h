// The face detector as a capture uses it.
#pragma once

#include <array>

#include "base/faces.h"
#include "facedetect/face_detector.h"
#include "parallel/thread.h"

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

// Runs a finder on a thread of its own, so that a capture can prepare its pair in the meantime.
class FaceSearch {
 public:
  // Starts looking in `image`, which must stay as it is until Faces returns. A null finder finds
  // nothing.
  FaceSearch(FaceFinder* finder, const ImageDescriptor& image);
  FaceSearch(const FaceSearch&) = delete;
  FaceSearch& operator=(const FaceSearch&) = delete;
  ~FaceSearch() { Thread_Join(thread_); }

  // Waits for the search, or without a thread to run it on makes it now. `otherwise` without a
  // finder.
  FaceArrays Faces(FaceArrays otherwise);

 private:
  static void* Run(void* search);

  FaceFinder* finder_;
  const ImageDescriptor& image_;
  FaceArrays found_;
  bool done_ = false;
  ThreadHandle thread_ = 0;
};

// The frontal orientation, 1 to 4, that is turned as a profile's is. Other codes stay.
constexpr FaceOrientation AsFrontal(FaceOrientation code) {
  constexpr FaceOrientation kFirstProfile = 5, kLastProfile = 12;
  constexpr FaceOrientation kFrontal[] = {1, 2, 2, 4, 4, 3, 3, 1};
  return code >= kFirstProfile && code <= kLastProfile ? kFrontal[code - kFirstProfile] : code;
}

}  // namespace lumiset
