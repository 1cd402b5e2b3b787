// Two pinhole cameras, and the turns about their centres that would make them a rectified pair:
// the quasi-Euclidean model of uncalibrated rectification.
#pragma once

#include <array>
#include <span>

#include "base/geometry.h"
#include "linear_algebra/homography.h"

namespace lumiset {

// The indices of a parameter vector. The main camera has no angle about X, since turning both
// cameras about the baseline changes nothing.
enum CameraParameter {
  kMainAngleY,  // radians
  kMainAngleZ,
  kAuxAngleX,
  kAuxAngleY,
  kAuxAngleZ,
  kMainFocalExponent,  // the focal length is 3^exponent (width + height)
  kAuxFocalExponent,
  kAuxCentreX,  // the principal point, in halves of the width and the height
  kAuxCentreY,
  kCameraParameters,
};

// Twin cameras have one focal length and centred principal points, so they take the parameters up
// to kMainFocalExponent. Their angles about Y count the other way round.
inline constexpr int kTwinCameraParameters = kMainFocalExponent + 1;

// That of a focal length in pixels.
float FocalExponent(float focal, Size image);

struct PinholeCamera {
  double angle_x = 0, angle_y = 0, angle_z = 0;  // applied in this order
  double focal = 1;
  double centre_x = 0, centre_y = 0;

  Matrix3<double> Rotation() const;
  Matrix3<double> InverseIntrinsics() const;
  // Its derivative by the focal exponent: -ln 3 times its upper two rows, as the last is constant.
  Matrix3<double> InverseIntrinsicsByFocalExponent() const;
};

// Of the main and the auxiliary image.
struct HomographyPair {
  Homography first = Homography::Identity();
  Homography second = Homography::Identity();
};

struct CameraPair {
  CameraPair(std::span<const double> params, Size image_size);
  static CameraPair Twins(std::span<const double> params, Size image_size);

  // (main, 1) F (aux, 1)ᵀ is 0 for points that the turns bring onto the same row.
  Matrix3<double> Fundamental() const;

  // Its derivatives by each CameraParameter.
  std::array<Matrix3<double>, kCameraParameters> FundamentalDerivatives() const;
  std::array<Matrix3<double>, kTwinCameraParameters> TwinFundamentalDerivatives() const;

  // The warps that turn each camera and give both the main one's focal length. The main image's
  // centre stays in place, and the auxiliary image's stays in the middle column.
  HomographyPair Homographies() const;

  Size image;
  PinholeCamera main;
  PinholeCamera aux;
};

}  // namespace lumiset
