// The faces that travel with a disparity map.
#pragma once

#include <array>
#include <cstdint>

#include "base/faces.h"

namespace lumiset {

inline constexpr int kMaxMapFaces = 16;

// Rectangles are in the map's pixels.
struct MapFaces {
  int count = 0;
  std::array<uint32_t, kMaxMapFaces> orientations = {};
  std::array<FaceRect, kMaxMapFaces> rects = {};

  FaceArrays View() const { return {rects.data(), orientations.data(), count}; }
};

}  // namespace lumiset
