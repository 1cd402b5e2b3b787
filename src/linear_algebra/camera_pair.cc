/*
 * Models how pixels of two cameras become rays, turned so that matching points share a row. The
 * parameter vector fills the two cameras; their ray matrices give the fundamental matrix, and
 * replacing one camera's matrix by its derivative gives that of the result. Twin cameras reuse all
 * this by expanding their shorter vector and folding the derivatives back. The homographies
 * project the same turned rays into images again.
 */
#include "linear_algebra/camera_pair.h"

#include <cmath>
#include <numbers>

namespace lumiset {
namespace {

using Matrix3d = Matrix3<double>;

constexpr double kLogOfThree = 1.0986122886681098;

// The cross product with the baseline, (1, 0, 0).
constexpr Matrix3d kRectifiedEssential = {0, 0, 0, 0, 0, -1, 0, 1, 0};

enum class Axis { kX, kY, kZ };

Matrix3d RotationAbout(Axis axis, double angle) {
  // Turns the next axis in cyclic order toward the one after it. About Z that is X toward Y, so
  // the sine goes to (1, 0) and its negative to (0, 1).
  const int from = (static_cast<int>(axis) + 1) % 3;
  const int toward = (static_cast<int>(axis) + 2) % 3;
  Matrix3d rotation = Matrix3d::Identity();
  rotation(from, from) = rotation(toward, toward) = std::cos(angle);
  rotation(toward, from) = std::sin(angle);
  rotation(from, toward) = -rotation(toward, from);
  return rotation;
}

// For the matrices that take each camera's pixels to turned rays. It is linear in both, so with the
// derivative of one it gives the derivative of the result.
Matrix3d FundamentalOf(const Matrix3d& main_rays, const Matrix3d& aux_rays) {
  // For turned rays (x, y, z) and (x', y', z') the product is z y' - y z', which is 0 exactly when
  // y / z = y' / z' for rays with nonzero z, that is, when both fall on one row.
  return Transposed(main_rays) * kRectifiedEssential * aux_rays;
}

Matrix3d Rays(const PinholeCamera& camera) {
  return camera.Rotation() * camera.InverseIntrinsics();
}

Matrix3d RaysByAngle(const PinholeCamera& camera, Axis varied) {
  // Just one factor depends on the varied angle, so the derivative of the product replaces that
  // factor alone. The factors must stand in the same order as in PinholeCamera::Rotation.
  const auto factor = [&](Axis axis, double angle) {
    if (axis != varied) return RotationAbout(axis, angle);
    // A quarter turn more differentiates both functions: cos(a + pi/2) = -sin a and sin(a + pi/2)
    // = cos a. The 1 on the axis itself is constant, so its derivative is set to 0.
    Matrix3d derivative = RotationAbout(axis, angle + std::numbers::pi / 2);
    derivative(static_cast<int>(axis), static_cast<int>(axis)) = 0;
    return derivative;
  };
  return factor(Axis::kZ, camera.angle_z) * factor(Axis::kY, camera.angle_y) *
         factor(Axis::kX, camera.angle_x) * camera.InverseIntrinsics();
}

Matrix3d RaysByFocalExponent(const PinholeCamera& camera) {
  return camera.Rotation() * camera.InverseIntrinsicsByFocalExponent();
}

Matrix3d RaysByCentre(const PinholeCamera& camera, Axis axis, int image_side) {
  Matrix3d derivative;
  // The centre is 0.5 * side * parameter and appears in the inverse intrinsics as -centre / focal,
  // in this one entry. A side of 4000 with a focal length of 2000 gives -1.
  derivative(static_cast<int>(axis), 2) = -0.5 * image_side / camera.focal;
  return camera.Rotation() * derivative;
}

}  // namespace

float FocalExponent(float focal, Size image) {
  // Undoes focal = 3^exponent * (width + height) by a logarithm to base 3: with a width and height
  // that add up to 7000, 7000 gives 0 and 21000 gives 1. The focal length must be positive.
  return std::log(focal / static_cast<float>(image.width + image.height)) /
         static_cast<float>(kLogOfThree);
}

Matrix3d PinholeCamera::Rotation() const {
  return RotationAbout(Axis::kZ, angle_z) * RotationAbout(Axis::kY, angle_y) *
         RotationAbout(Axis::kX, angle_x);
}

Matrix3d PinholeCamera::InverseIntrinsics() const {
  return {1 / focal, 0, -centre_x / focal, 0, 1 / focal, -centre_y / focal, 0, 0, 1};
}

Matrix3d PinholeCamera::InverseIntrinsicsByFocalExponent() const {
  Matrix3d derivative = InverseIntrinsics() * -kLogOfThree;
  derivative(2, 2) = 0;
  return derivative;
}

// Reads all nine parameters, so a twin vector has to go through Twins. The main camera's angle
// about X keeps its default of 0.
CameraPair::CameraPair(std::span<const double> params, Size image_size) : image(image_size) {
  const auto focal = [&](CameraParameter exponent) {
    return std::pow(3.0, params[exponent]) * (image.width + image.height);
  };
  main = {.angle_y = params[kMainAngleY],
          .angle_z = params[kMainAngleZ],
          .focal = focal(kMainFocalExponent),
          .centre_x = 0.5 * image.width,
          .centre_y = 0.5 * image.height};
  // Filled after `main`, whose centre, the middle of the image, is the unit for the auxiliary
  // centre.
  aux = {.angle_x = params[kAuxAngleX],
         .angle_y = params[kAuxAngleY],
         .angle_z = params[kAuxAngleZ],
         .focal = focal(kAuxFocalExponent),
         .centre_x = main.centre_x * params[kAuxCentreX],
         .centre_y = main.centre_y * params[kAuxCentreY]};
}

CameraPair CameraPair::Twins(std::span<const double> params, Size image_size) {
  const double exponent = params[kMainFocalExponent];
  // In the order of CameraParameter. The shared exponent is entered for both cameras, and centre
  // factors of 1 put the auxiliary principal point in the middle of the image.
  const std::array<double, kCameraParameters> all = {-params[kMainAngleY],
                                                     params[kMainAngleZ],
                                                     params[kAuxAngleX],
                                                     -params[kAuxAngleY],
                                                     params[kAuxAngleZ],
                                                     exponent,
                                                     exponent,
                                                     1,
                                                     1};
  return {all, image_size};
}

Matrix3d CameraPair::Fundamental() const { return FundamentalOf(Rays(main), Rays(aux)); }

std::array<Matrix3d, kCameraParameters> CameraPair::FundamentalDerivatives() const {
  const Matrix3d main_rays = Rays(main);
  const Matrix3d aux_rays = Rays(aux);
  // A parameter belongs to one camera only, so the other camera's ray matrix is held fixed.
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

std::array<Matrix3d, kTwinCameraParameters> CameraPair::TwinFundamentalDerivatives() const {
  const auto by = FundamentalDerivatives();
  // The chain rule for the mapping in Twins: the negated angles change sign, and the shared
  // exponent collects the derivatives of both cameras. The centre factors are constants there and
  // drop out. The two functions must be changed together.
  return {by[kMainAngleY] * -1, by[kMainAngleZ], by[kAuxAngleX],
          by[kAuxAngleY] * -1,  by[kAuxAngleZ],  by[kMainFocalExponent] + by[kAuxFocalExponent]};
}

HomographyPair CameraPair::Homographies() const {
  const Position centre = {main.centre_x, main.centre_y};
  const auto reproject = [&](const PinholeCamera& camera, double pitch, double centre_x) {
    // The main focal length is used for both cameras, since rows can match only if both images
    // have the same vertical scale.
    const Matrix3d intrinsics = {main.focal, 0, centre_x, 0, main.focal, centre.y, 0, 0, 1};
    return intrinsics * RotationAbout(Axis::kX, pitch) * Rays(camera);
  };

  // Turning both cameras about the baseline keeps their rows aligned, and so does a sideways shift.
  const double main_row = HomographyApply(reproject(main, 0, centre.x), centre).y;
  // This turn brings the main image's centre back to its own row. If it lands 100 rows low at a
  // focal length of 1000, the pitch is atan(0.1), about 0.0997. The auxiliary image gets the same
  // pitch, because a different one would break the alignment.
  const double pitch = std::atan2(main_row - centre.y, main.focal);
  const auto centred = [&](const PinholeCamera& camera) {
    // Finds where the image centre lands and moves the principal point by the opposite amount.
    // With a width of 4000 and a landing column of 2100, the new centre_x is 1900, and the point
    // arrives at 2000.
    const double column = HomographyApply(reproject(camera, pitch, centre.x), centre).x;
    return reproject(camera, pitch, image.width - column);
  };
  return {centred(main), centred(aux)};
}

}  // namespace lumiset
