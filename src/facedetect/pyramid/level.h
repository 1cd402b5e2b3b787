// One level of the pyramid: the working image reduced so that faces of some size fill a window.
#pragma once

#include "facedetect/cascade/cascade_b.h"

namespace lumiset {

struct PyramidLevel {
  // A level hardly larger than a window gets a grey border, so that a face may reach beyond it.
  static constexpr int kLargestPadded = 24;
  static constexpr int kPadding = 10;

  PyramidLevel() = default;
  PyramidLevel(Size working_size, double level_scale);

  bool Holds(Point window_corner) const {
    return window_corner.x + kWindowSide <= size.width &&
           window_corner.y + kWindowSide <= size.height;
  }

  float scale = 1;  // working pixels to a level pixel
  int scale_q10 = 1024;
  int border = 0;  // 0 or kPadding
  Size size;       // with the border
};

// Draws the level into `image`, which is at least as large.
void FaceDetect_ResizeLevel(ConstPlane8 working, const PyramidLevel& level, Plane8 image);

// Derives the integrals and the other feature planes from the level image, which is plane 0. The
// squares are needed only to normalise new windows.
void AnalyseLevel(Size size, bool with_squares, const FaceIntegrals& integrals,
                  const FeaturePlanes& planes);

}  // namespace lumiset
