// Windows that passed a cascade, and the faces that are made of them. All in working pixels.
#pragma once

#include <span>

#include "facedetect/cascade/cascade.h"
#include "facedetect/memory/face_seq.h"
#include "facedetect/models/models.h"
#include "lumiset/records.h"

namespace lumiset {

struct FacePose {
  FaceRotation rotation = kUpright;
  FaceView view = kFrontView;
};

// One window, or the mean of a group of them.
struct FaceCandidate {
  int score = 0;  // the best window's
  FacePose pose;
  int x = 0;
  int y = 0;
  int size = 0;
  int count = 1;  // of windows

  Point Centre() const { return {x + (size >> 1), y + (size >> 1)}; }
  Rect Box() const { return Rect::At({x, y}, {size, size}); }
  FaceRect InclusiveBox() const { return {x, y, x + size - 1, y + size - 1}; }
  int Area() const { return size * size; }
};

using Candidates = FaceSeq<FaceCandidate>;

struct KnownFace {
  FaceRect rect = {};  // inclusive
  FacePose pose;
  bool valid = false;     // false once verification has rejected it
  bool verified = false;  // or needs no verification

  int Width() const { return rect.right - rect.left + 1; }
  int Height() const { return rect.bottom - rect.top + 1; }
  Point Centre() const { return {rect.left + (Width() >> 1), rect.top + (Height() >> 1)}; }
};

// A rejected face keeps its place until the list is compacted.
struct FaceWorkList {
  std::span<KnownFace> Faces() const { return entries.Span().first(count); }
  void Add(const KnownFace& face) { entries[count++] = face; }

  Buffer<KnownFace> entries;
  int count = 0;
};

// Whether two windows are near enough in place and size to show the same face.
bool FaceDetect_SimilarRects(const FaceCandidate& a, const FaceCandidate& b);

// Fills the gaps in the list with its last valid faces.
void FaceDetect_CompactFaces(FaceWorkList& list);

// Takes a face out of the half-size search mask.
void ClearFromMask(const FaceCandidate& face, Plane8 mask);

}  // namespace lumiset
