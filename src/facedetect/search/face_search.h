// The detector, and the state that the steps of one run share.
#pragma once

#include "facedetect/face_detector.h"
#include "facedetect/search/candidate.h"
#include "facedetect/workspace.h"

namespace lumiset {

struct FaceDetector {
  int mode = kFaceModeNotUpsideDown;
  int long_side = 0;  // of the largest working image
  int max_faces = 0;
  FaceSelectionKey selection_key = kFaceByScore;
  FaceWorkspace space;
  FaceModels models;
};

// Hears of every change to the known faces.
class FaceObserver {
 public:
  virtual void FacesChanged() = 0;

 protected:
  ~FaceObserver() = default;
};

struct FaceSearch {
  FaceDetector& detector;
  FaceWorkList& faces;
  FaceStorage& storage;
  Size size;  // of the image that the faces lie in

  // Both are empty when faces are only being verified.
  ConstPlane8 working;
  Plane8 mask;  // half size; 0 where no new face is to be looked for

  FaceObserver* observer = nullptr;

  // Scratch lists, kept so that their memory is used again.
  Candidates aside = FaceSeq_Create<FaceCandidate>(storage);
  FaceSeq<int> labels = FaceSeq_Create<int>(storage);

  bool Full() const { return faces.count >= detector.max_faces; }
};

}  // namespace lumiset
