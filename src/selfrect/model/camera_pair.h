// Two pinhole cameras, and the turns about their centres that would make them a rectified pair:
// the quasi-Euclidean model of uncalibrated rectification.
#pragma once

#include <array>

#include "base/geometry.h"
#include "linear_algebra/dense_matrix.h"
#include "linear_algebra/matrix3.h"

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

// That of a focal length in pixels.
float FocalExponent(float focal, Size image);

enum class Axis { kX, kY, kZ };

Matrix3<double> RotationAbout(Axis axis, double angle);

struct Camera {
  double angle_x = 0, angle_y = 0, angle_z = 0;  // applied in this order
  double focal = 1;
  double centre_x = 0, centre_y = 0;

  Matrix3<double> Rotation() const;
  Matrix3<double> InverseIntrinsics() const;
};

struct CameraPair {
  CameraPair(const DenseVector& params, Size image_size);

  // (main, 1) F (aux, 1)ᵀ is 0 for points that the turns bring onto the same row.
  Matrix3<double> Fundamental() const;

  // Its derivatives by each CameraParameter.
  std::array<Matrix3<double>, kCameraParameters> FundamentalDerivatives() const;

  Size image;
  Camera main;
  Camera aux;
};

}  // namespace lumiset
