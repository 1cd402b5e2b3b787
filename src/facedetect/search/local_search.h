// Verification: a face is kept if two similar windows near it pass its view's type-1 cascade.
#pragma once

#include <optional>

#include "facedetect/search/face_search.h"

namespace lumiset {

// Verifies the faces that have not been: each is centred on its two windows, or made invalid.
Status FaceDetect_VerifyNewFaces(FaceSearch& search);

// Tries every view on a face that lies inside the caller's image, somewhat leniently and in that
// image's pixels. The face ends up valid, with its view and place, or invalid.
Status FaceDetect_VerifyOne(FaceSearch& search, const ImageDescriptor& image, KnownFace& face);

// Draws the source around `centre`, reduced by `scale` (at least 1), into the patch. What lies
// beyond the source is left alone.
void FaceDetect_ExtractPatch(ConstPlane8 source, Point centre, float scale, Plane8 patch);

// A window that passed a type-1 cascade.
struct LocalHit : FaceCandidate {
  bool spent = false;  // it, or a hit that it resembles, has confirmed a face
};

// If the last hit resembles an earlier one that is not spent, spends both and gives their mean.
std::optional<FaceCandidate> FaceDetect_ConfirmLocal(FaceSeq<LocalHit>& hits);

// The same, but a confirmed face is also cleared from the mask, with a margin, and merged into the
// known faces by way of `groups`.
Status FaceDetect_ConfirmAndMerge(FaceSearch& search, FaceSeq<LocalHit>& hits, Candidates& groups);

}  // namespace lumiset
