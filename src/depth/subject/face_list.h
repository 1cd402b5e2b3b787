// The caller's faces at the size of the map.
#pragma once

#include <array>

#include "base/faces.h"
#include "base/geometry.h"

namespace lumiset {

// Owns what a FaceArrays views.
struct ScaledFaces {
  static constexpr int kCapacity = 16;

  std::array<FaceRect, kCapacity> rects = {};
  std::array<uint32_t, kCapacity> orientations = {};
  int count = 0;

  FaceArrays View() const { return {rects.data(), orientations.data(), count}; }
};

// The first 10, or 16, of `faces`, their coordinates multiplied by `scale` and rounded.
ScaledFaces ScaleFaceRects(const FaceArrays& faces, float scale);
ScaledFaces ScaleFaceRects16(const FaceArrays& faces, float scale);

// The same rectangle, kept near enough to the origin that no box made from it overflows.
Rect RectOfFace(const FaceRect& face);

}  // namespace lumiset
