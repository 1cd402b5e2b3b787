// From fitted cameras to the warps that rectify their images.
#pragma once

#include "linear_algebra/homography.h"
#include "selfrect/model/camera_pair.h"

namespace lumiset {

struct HomographyPair {
  Homography main;
  Homography aux;
};

// Turns each camera and gives both the main one's focal length. The main image's centre stays in
// place, and the auxiliary image's stays in the middle column. The last elements are 1.
HomographyPair Rect_BuildHomographies(const CameraPair& cameras);

}  // namespace lumiset
