// Views of the faces in a picture, as they travel between stages. They own nothing.
#pragma once

#include <cstdint>

#include "lumiset/records.h"

namespace lumiset {

// The faces of a still capture.
struct FaceArrays {
  const FaceRect* rects = nullptr;
  const uint32_t* orientations = nullptr;  // 1 to 4, for the four quarter turns
  int count = 0;
};

// The faces of a video frame.
struct FaceSet {
  const FaceRect* rects = nullptr;
  const uint32_t* angles = nullptr;  // in the image plane, 0 to 360 degrees; above that, none
  int count = 0;
};

}  // namespace lumiset
