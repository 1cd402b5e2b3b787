/*
 * Turns a nine-element parameter vector into two cameras, and those into the fundamental matrix
 * and its derivatives. FundamentalOf joins one ray matrix from each camera. Fundamental and
 * FundamentalDerivatives work from the cameras as they stand, so a focal length replaced after
 * construction reaches both. Each parameter acts on one camera, so its derivative pairs that
 * camera's differentiated ray matrix with the other's plain one.
 */
#include "selfrect/model/camera_pair.h"

#include <cmath>
#include <numbers>

namespace lumiset {
namespace {

using Matrix3d = Matrix3<double>;

constexpr double kLogOfThree = 1.0986122886681098;

// The cross product with the baseline, (1, 0, 0).
constexpr Matrix3d kRectifiedEssential = {0, 0, 0, 0, 0, -1, 0, 1, 0};

// For the matrices that take each camera's pixels to turned rays. It is linear in both, so with the
// derivative of one it gives the derivative of the result.
Matrix3d FundamentalOf(const Matrix3d& main_rays, const Matrix3d& aux_rays) {
  return Transposed(main_rays) * kRectifiedEssential * aux_rays;
}

Matrix3d Rays(const Camera& camera) { return camera.Rotation() * camera.InverseIntrinsics(); }

Matrix3d RaysByAngle(const Camera& camera, Axis varied) {
  const auto factor = [&](Axis axis, double angle) {
    if (axis != varied) return RotationAbout(axis, angle);
    // The derivatives of cosine and sine are the same functions a quarter turn further on. The
    // diagonal element of the axis itself is a constant 1, which that trick would leave in place,
    // so it is cleared.
    Matrix3d derivative = RotationAbout(axis, angle + std::numbers::pi / 2);
    derivative(static_cast<int>(axis), static_cast<int>(axis)) = 0;
    return derivative;
  };
  return factor(Axis::kZ, camera.angle_z) * factor(Axis::kY, camera.angle_y) *
         factor(Axis::kX, camera.angle_x) * camera.InverseIntrinsics();
}

Matrix3d RaysByFocalExponent(const Camera& camera) {
  // The elements that hold the focal length are multiples of 1 / focal, and 3^-e has the
  // derivative -ln 3 · 3^-e. The corner element is a constant 1, hence the 0 below.
  Matrix3d derivative = camera.InverseIntrinsics() * -kLogOfThree;
  derivative(2, 2) = 0;
  return camera.Rotation() * derivative;
}

Matrix3d RaysByCentre(const Camera& camera, Axis axis, int image_side) {
  Matrix3d derivative;
  // The element is -centre / focal, where the centre is half the side times the parameter, so the
  // parameter itself drops out.
  derivative(static_cast<int>(axis), 2) = -0.5 * image_side / camera.focal;
  return camera.Rotation() * derivative;
}

}  // namespace

// The inverse of the focal length computed in CameraPair's constructor, so `focal` must be above
// 0. For a 2000 by 1000 image, 3000 pixels give 0, 9000 give 1 and 1000 give -1.
float FocalExponent(float focal, Size image) {
  return std::log(focal / static_cast<float>(image.width + image.height)) /
         static_cast<float>(kLogOfThree);
}

Matrix3d RotationAbout(Axis axis, double angle) {
  // The axes follow in a cycle: a positive angle turns Y toward Z about X, Z toward X about Y, and
  // X toward Y about Z.
  const int from = (static_cast<int>(axis) + 1) % 3;
  const int toward = (static_cast<int>(axis) + 2) % 3;
  Matrix3d rotation = Matrix3d::Identity();
  rotation(from, from) = rotation(toward, toward) = std::cos(angle);
  rotation(toward, from) = std::sin(angle);
  rotation(from, toward) = -rotation(toward, from);
  return rotation;
}

Matrix3d Camera::Rotation() const {
  return RotationAbout(Axis::kZ, angle_z) * RotationAbout(Axis::kY, angle_y) *
         RotationAbout(Axis::kX, angle_x);
}

Matrix3d Camera::InverseIntrinsics() const {
  return {1 / focal, 0, -centre_x / focal, 0, 1 / focal, -centre_y / focal, 0, 0, 1};
}

CameraPair::CameraPair(const DenseVector& params, Size image_size) : image(image_size) {
  const auto focal = [&](CameraParameter exponent) {
    return std::pow(3.0, params[exponent]) * (image.width + image.height);
  };
  main = {.angle_y = params[kMainAngleY],
          .angle_z = params[kMainAngleZ],
          .focal = focal(kMainFocalExponent),
          .centre_x = 0.5 * image.width,
          .centre_y = 0.5 * image.height};
  // Scales the main camera's centre, so `main` has to be filled first. In an image 640 wide, a
  // parameter of 1.1 puts the centre at 1.1 · 320 = 352.
  aux = {.angle_x = params[kAuxAngleX],
         .angle_y = params[kAuxAngleY],
         .angle_z = params[kAuxAngleZ],
         .focal = focal(kAuxFocalExponent),
         .centre_x = main.centre_x * params[kAuxCentreX],
         .centre_y = main.centre_y * params[kAuxCentreY]};
}

Matrix3d CameraPair::Fundamental() const { return FundamentalOf(Rays(main), Rays(aux)); }

std::array<Matrix3d, kCameraParameters> CameraPair::FundamentalDerivatives() const {
  const Matrix3d main_rays = Rays(main);
  const Matrix3d aux_rays = Rays(aux);
  std::array<Matrix3d, kCameraParameters> by;
  by[kMainAngleY] = FundamentalOf(RaysByAngle(main, Axis::kY), aux_rays);
  by[kMainAngleZ] = FundamentalOf(RaysByAngle(main, Axis::kZ), aux_rays);
  by[kMainFocalExponent] = FundamentalOf(RaysByFocalExponent(main), aux_rays);
  by[kAuxAngleX] = FundamentalOf(main_rays, RaysByAngle(aux, Axis::kX));
  by[kAuxAngleY] = FundamentalOf(main_rays, RaysByAngle(aux, Axis::kY));
  by[kAuxAngleZ] = FundamentalOf(main_rays, RaysByAngle(aux, Axis::kZ));
  by[kAuxFocalExponent] = FundamentalOf(main_rays, RaysByFocalExponent(aux));
  by[kAuxCentreX] = FundamentalOf(main_rays, RaysByCentre(aux, Axis::kX, image.width));
  by[kAuxCentreY] = FundamentalOf(main_rays, RaysByCentre(aux, Axis::kY, image.height));
  return by;
}

}  // namespace lumiset
