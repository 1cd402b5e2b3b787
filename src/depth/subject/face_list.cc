/*
 * Copies the caller's faces, scaled, into arrays of fixed size, and bounds rectangles before boxes
 * are computed from them.
 */
#include "depth/subject/face_list.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kShortListFaces = 10;  // what ScaleFaceRects keeps; ScaleFaceRects16 keeps all

ScaledFaces ScaleAtMost(int limit, const FaceArrays& faces, float scale) {
  const auto scaled = [&](int32_t value) {
    // A scaled coordinate can exceed int32_t, and a plain cast from such a float would be
    // undefined.
    return Saturate<int32_t>(static_cast<float>(value) * scale + 0.5f);
  };
  ScaledFaces result;
  // A missing array or a negative count gives an empty list; `limit` must not exceed kCapacity.
  if (faces.rects && faces.orientations) result.count = std::clamp(faces.count, 0, limit);
  for (int i = 0; i < result.count; ++i) {
    const FaceRect& face = faces.rects[i];
    result.rects[i] = {scaled(face.left), scaled(face.top), scaled(face.right),
                       scaled(face.bottom)};
    result.orientations[i] = faces.orientations[i];
  }
  return result;
}

}  // namespace

ScaledFaces ScaleFaceRects(const FaceArrays& faces, float scale) {
  return ScaleAtMost(kShortListFaces, faces, scale);
}

ScaledFaces ScaleFaceRects16(const FaceArrays& faces, float scale) {
  return ScaleAtMost(ScaledFaces::kCapacity, faces, scale);
}

Rect RectOfFace(const FaceRect& face) {
  // A side is then at most 2^25, and even five times that, as in BodyBoxFromFace, stays below
  // 2^31.
  const auto bounded = [](int32_t value) { return std::clamp(value, -(1 << 24), 1 << 24); };
  return {bounded(face.left), bounded(face.top), bounded(face.right), bounded(face.bottom)};
}

}  // namespace lumiset
