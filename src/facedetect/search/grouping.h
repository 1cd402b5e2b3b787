// From windows to groups, and from groups to faces.
#pragma once

#include "facedetect/search/face_search.h"

namespace lumiset {

// Replaces every class of similar candidates of this rotation by their mean, which is added to
// `groups`. A window that is alone stays a candidate, as do those of other rotations.
Status FaceDetect_GroupCandidates(FaceSearch& search, FaceRotation rotation, Candidates& candidates,
                                  Candidates& groups);

// Lets the known faces take up the groups that they cover, and makes new faces of the best others.
// Those that find no room stay in `groups`. A face of more than two windows needs no verification.
Status FaceDetect_MergeFaces(FaceSearch& search, FaceRotation rotation, Candidates& groups);

// Ends a scan: drops the rejected faces, and fills the list with the lone candidates that score
// above kLoneWindowScore. `centre` is what kFaceByCentre measures from.
Status ConsolidateFaces(FaceSearch& search, FaceRotation rotation, const Candidates& candidates,
                        Point centre);

}  // namespace lumiset
