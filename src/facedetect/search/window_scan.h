// Runs one type-2 cascade, at one rotation, over the windows of a pyramid level.
#pragma once

#include <span>

#include "facedetect/pyramid/level.h"
#include "facedetect/search/face_search.h"

namespace lumiset {

// The windows whose centre the mask allows, row by row and not yet normalised. They are written to
// `room`, which must be large enough.
std::span<FaceWindowEntry> FaceDetect_ListPositions(const PyramidLevel& level, ConstPlane8 mask,
                                                    std::span<FaceWindowEntry> room);

// Replaces `known` by the boxes of the valid faces on the level, where its windows are.
Status FaceDetect_FacesToSeq(const FaceWorkList& faces, const PyramidLevel& level,
                             FaceSeq<Rect>& known);

// Whether the window's centre is strictly inside one of the boxes.
bool FaceDetect_InsideKnown(const FaceSeq<Rect>& known, FaceWindowEntry window);

// The level has been built in the detector's workspace. Windows that pass become `candidates`.
struct WindowScan {
  const FaceSearch& search;
  const PyramidLevel& level;
  FacePose pose;
  const FaceSeq<Rect>& known;  // no window is tried inside these
  Candidates& candidates;
};

// For the coarsest levels.
Status FaceDetect_ScanStaged(const WindowScan& scan, std::span<const FaceWindowEntry> windows);

// For the others, which come in pairs. On the first of a pair, the windows that get far are noted
// in `survivors`, at their places on the next level...
Status FaceDetect_ScanFull(const WindowScan& scan, std::span<const FaceWindowEntry> windows,
                           FaceSeq<FaceWindowEntry>& survivors);

// ...where only they are tried.
Status FaceDetect_ScanSurvivors(const WindowScan& scan, const FaceSeq<FaceWindowEntry>& survivors);

}  // namespace lumiset
