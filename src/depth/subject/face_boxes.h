// The parts of the map that are refined for a face. They are empty for a face far outside it.
#pragma once

#include "base/faces.h"
#include "base/geometry.h"

namespace lumiset {

// Both lie inside the map, and `box` inside `padded`.
struct FaceBoxes {
  // `box` in the coordinates of a crop to `padded`.
  Rect Inner() const {
    return Rect::At({box.left - padded.left, box.top - padded.top}, box.size());
  }

  Rect box;
  Rect padded;
};

// The head: twice the face each way, most of that towards the hair. The padded box has even
// coordinates and at least `margin` - 1 pixels around it, where the map has them.
FaceBoxes FaceRegionBox(const FaceRect& face, uint32_t orientation, Size map, int margin);

// Head and shoulders, padded by 20 pixels.
FaceBoxes BodyBoxFromFace(const FaceRect& face, uint32_t orientation, Size map);

}  // namespace lumiset
