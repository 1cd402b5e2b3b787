// Patches cut from the training pictures, with the variety that a camera adds.
#pragma once

#include <vector>

#include "facedetect/cascade/cascade_a.h"
#include "train_cascades/data_set.h"
#include "train_cascades/random.h"

namespace lumiset::training {

// A square window on a picture.
struct Pose {
  const Picture* picture;
  bool on_tile;
  bool mirrored;
  float x;  // of the centre
  float y;
  float side;
  float angle;       // in radians
  float aspect = 1;  // width over height

  // The window that lies (right, down) window sides away, along this one's own axes.
  Pose Moved(float right, float down) const;

  // A little larger or smaller, and tilted.
  Pose Varied(Random& random) const;

  // Whether a detector that answered here would have found a face.
  bool ShowsFace() const;
};

// Draws windows at random.
class PoseSource {
 public:
  // Throws if the data has no face of this view or no background.
  PoseSource(const DataSet& data, View view);

  // A face, as much out of place, size and upright as the scan will meet it.
  Pose Face(Random& random) const;

  // Anywhere on a background, or on a tile: faces that are turned or far off centre are not wanted.
  Pose Anywhere(Random& random) const;

 private:
  const DataSet& data_;
  View view_;
  std::vector<const Picture*> faces_;  // each as often as its weight
};

// The corner of the window of `side` pixels in the middle of a patch.
constexpr Point CentralCorner(int side) {
  return {(kPatchSide - side) / 2, (kPatchSide - side) / 2};
}

// Fills a patch so that `pose` becomes its central window of `side` pixels, in random lighting,
// sharpness and noise.
void RenderPatch(const Pose& pose, int side, Random& random, Plane8 patch);

}  // namespace lumiset::training
