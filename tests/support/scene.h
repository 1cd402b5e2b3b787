// A synthetic stereo scene of known depth, and the calibration of the cameras that see it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "support/images.h"

namespace lumiset {

// How the auxiliary camera differs from a twin of the main one.
struct AuxCamera {
  double size_factor = 1;            // its image's sides over the main image's
  double zoom = 1;                   // its focal length, beyond that factor
  double k1 = 0;                     // radial distortion
  std::array<double, 3> tilt = {};   // rotation vector in radians, as calibrated
  std::array<double, 3> drift = {};  // a further rotation that the calibration does not know
  double gamma = 1;                  // of its exposure
};

// Three textured cards that face the cameras: a far one that fills the view, a middle one on the
// left and a near one right of the centre.
struct SceneOptions {
  Size size = {640, 480};                           // of the upright main view
  std::array<double, 3> disparities = {4, 14, 26};  // far, middle and near, in pixels
  int rotation = 0;  // the clockwise turn that makes the delivered frames upright
  Point pan = {};    // how far the cameras have moved over the scene, in upright pixels
  AuxCamera aux;
  uint32_t seed = 1;
  double grain = 1;  // scales the texture, so that a large view looks like a small one enlarged
};

// Everything in it is as the cameras deliver it, not upright.
struct Scene {
  TestImage main;  // NV21
  TestImage aux;
  TestPlane<float> disparity;  // of each main pixel
  std::array<Rect, 3> cards;   // well inside the far, middle and near card, seen by both cameras
  std::vector<uint8_t> calibration;

  CaliData Calibration() const {
    return {calibration.data(), static_cast<int32_t>(calibration.size())};
  }
  CameraImageInfo ImageInfo() const { return {main.width, main.height, aux.width, aux.height}; }
};

enum Card { kFarCard, kMiddleCard, kNearCard };

Scene MakeScene(const SceneOptions& options = {});

// The default scene at a camera's frame size: its disparities and its texture grow with the width,
// so that it looks alike at every size.
SceneOptions AtFrameSize(Size size);

// The module's blob for centred cameras, the main one's focal length 0.8 of its longer side.
std::vector<uint8_t> MakeCalibration(Size main_size, const AuxCamera& aux = {});

constexpr Point CentreOf(const Rect& rect) {
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// The same region in a plane of another size.
Rect ScaleRect(const Rect& rect, Size from, Size to);

double MeanIn(ConstPlane8 plane, const Rect& region);

// The mean magnitude of the Laplacian: what blurring takes away.
double DetailIn(ConstPlane8 plane, const Rect& region);

}  // namespace lumiset
