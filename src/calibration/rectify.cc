/*
 * Works out how each camera of a calibrated pair must turn, and which ideal camera its view then
 * belongs to. The cameras are first cropped to the images in use and the scale is taken from the
 * main map's width. The mode then sets the rotations, and may move the main view's principal
 * point. The auxiliary view is copied from the main one last, so that the two share focal lengths
 * and rows. The profile variant adds a distortion profile for each lens to the same result.
 */
#include "calibration/rectify.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "linear_algebra/calib_matrix.h"
#include "linear_algebra/rodrigues.h"

namespace lumiset {
namespace {

using Vec = Vector3<float>;
using ImagePoint = std::array<float, 2>;  // x, y

constexpr float kTranslationNoise = 0.05f;
constexpr int kUndistortIterations = 20;

CameraModel CroppedTo(Size image, CameraModel camera, bool has_size) {
  const Size calibrated = TakePackedSize(camera.lens);
  if (has_size) {
    // Unlike the crop in CalibRect_AdjustRecord, this one keeps half pixels: a difference of 5
    // moves cx by 2.5.
    camera.intrinsics.cx -= static_cast<float>(int64_t{calibrated.width} - image.width) / 2;
    camera.intrinsics.cy -= static_cast<float>(int64_t{calibrated.height} - image.height) / 2;
  }
  return camera;
}

// Each camera makes half of the turn between them; then both turn together, until the baseline lies
// along the image axis that it is nearest to.
void TurnOntoBaseline(const CalibRectRecord& record, RectifiedPair& pair) {
  Vec translation = record.translation;
  for (float& component : translation) {
    if (std::abs(component) <= kTranslationNoise) component = 0;
  }
  // Half the turn backwards for the auxiliary camera; its transpose is the same half forwards, for
  // the main one. With 2 degrees between them, each turns by 1, in opposite directions.
  const Matrix3<float> half_turn = CalibRodrigues_VectorToMatrix(Scaled(record.rotation, -0.5f));
  const Vec baseline = half_turn * translation;

  // A tie counts as vertical, and so does a baseline of zero length.
  pair.vertical_baseline = !(std::abs(baseline[0]) > std::abs(baseline[1]));
  const int along = pair.vertical_baseline ? 1 : 0;
  Vec axis = {};
  // The axis takes the sign of the baseline, so that a camera on the negative side is not turned
  // right round to reach the positive one.
  axis[along] = baseline[along] > 0 ? 1 : -1;

  auto common_turn = Matrix3<float>::Identity();
  // The cross product is zero when the baseline already lies on the axis or has no length. The
  // common turn then stays the identity, and nothing is divided by zero.
  if (const Vec normal = Cross(baseline, axis); Length(normal) > 0) {
    // Rounding can bring the cosine just above 1, where acos gives NaN. For a baseline of (10, 1,
    // 0) it is 10 / 10.05, which makes about 5.7 degrees.
    const float angle = std::acos(std::min(Dot(axis, baseline) / Length(baseline), 1.0f));
    common_turn = CalibRodrigues_VectorToMatrix(Scaled(Normalized(normal), angle));
    pair.baseline_degrees = static_cast<float>(angle / kRadiansPerDegree);
  }
  pair.main.rotation = common_turn * Transposed(half_turn);
  pair.aux.rotation = common_turn * half_turn;
}

// The direction that a pixel looks in, by fixed-point iteration of the whole lens model.
Vec RayThrough(const CameraModel& camera, Point pixel) {
  const auto& [fx, fy, cx, cy] = camera.intrinsics;
  const LensDistortion& lens = camera.lens;
  // y comes first because the skew makes x depend on it.
  const float seen_y = (static_cast<float>(pixel.y) - cy) / fy;
  const float seen_x = (static_cast<float>(pixel.x) - cx - camera.skew * seen_y) / fx;
  float x = seen_x, y = seen_y;
  // Each step works out the distortion at the current guess and takes it off the seen position,
  // which is also the first guess. The number of steps is fixed, with no test for convergence.
  // Both shifts must be computed before x changes, so that they belong to the same guess.
  for (int i = 0; i < kUndistortIterations; ++i) {
    const float r2 = x * x + y * y;
    const float magnification = lens.Magnification(r2, std::sqrt(r2));
    const float shift_x = 2 * lens.p1 * x * y + lens.p2 * (r2 + 2 * x * x);
    const float shift_y = lens.p1 * (r2 + 2 * y * y) + 2 * lens.p2 * x * y;
    x = (seen_x - shift_x) / magnification;
    y = (seen_y - shift_y) / magnification;
  }
  return {x, y, 1};
}

// Turns each point by `rotation`.
void CalibRect_TransformPoints(const Matrix3<float>& rotation, std::span<Vec> points) {
  for (Vec& point : points) point = CalibMat3_MulVector(rotation, point);
}

// Where points in front of the camera appear in its image, with its principal point at the origin.
void CalibRect_ProjectPoints(std::span<const Vec> points, const Intrinsics& camera,
                             std::span<ImagePoint> out) {
  for (size_t i = 0; i < points.size(); ++i) {
    const Vec& p = points[i];
    out[i] = {camera.fx * p[0] / p[2], camera.fy * p[1] / p[2]};
  }
}

// Needs the main rotation, so it runs after TurnOntoBaseline. The corners are undistorted, turned
// and projected in unscaled pixels, and their mean is brought to the middle of the image. For a
// width of 641 and a mean x of 12, cx is 320 - 12 = 308, or 154 at a scale of 0.5.
void CentreImageCorners(Size image, float scale, RectifiedCamera& main) {
  const Point last = {image.width - 1, image.height - 1};
  const std::array<Point, 4> corners = {Point{}, Point{last.x, 0}, Point{0, last.y}, last};
  std::array<Vec, 4> rays;
  for (size_t i = 0; i < corners.size(); ++i) rays[i] = RayThrough(main.camera, corners[i]);
  CalibRect_TransformPoints(main.rotation, rays);
  std::array<ImagePoint, 4> projected;
  CalibRect_ProjectPoints(rays, main.camera.intrinsics, projected);

  float sum_x = 0, sum_y = 0;
  for (const auto& [x, y] : projected) sum_x += x, sum_y += y;
  main.view.cx = scale * (static_cast<float>(last.x) / 2 - sum_x / 4);
  main.view.cy = scale * (static_cast<float>(last.y) / 2 - sum_y / 4);
}

}  // namespace

RectifiedPair CalibRect_Rectify(const CalibRectRecord& record, const RectifySizes& sizes,
                                RectifyMode mode) {
  // CalibRect_AdjustRecord leaves no side in p1, so a record that has been through it is not
  // cropped a second time.
  const bool has_sizes = PackedSide(record.main.lens.p1) != 0;
  RectifiedPair pair;
  pair.main.camera = CroppedTo(sizes.main_image, record.main, has_sizes);
  pair.aux.camera = CroppedTo(sizes.aux_image, record.aux, has_sizes);
  pair.scale =
      static_cast<float>(sizes.main_map.width) / static_cast<float>(sizes.main_image.width);
  pair.main.view = Scaled(pair.main.camera.intrinsics, pair.scale);

  switch (mode) {
    case RectifyMode::kOntoMainCamera:
      // The main rotation stays the identity here.
      pair.aux.rotation = CalibRodrigues_VectorToMatrix(Scaled(record.rotation, -1));
      break;
    case RectifyMode::kOntoBaseline:
      TurnOntoBaseline(record, pair);
      CentreImageCorners(sizes.main_image, pair.scale, pair.main);
      break;
    case RectifyMode::kOntoBaselineCentred:
      TurnOntoBaseline(record, pair);
      // Pixel centres are at whole numbers, so the middle of 640 columns is 319.5.
      pair.main.view.cx = static_cast<float>(sizes.main_map.width - 1) / 2;
      pair.main.view.cy = static_cast<float>(sizes.main_map.height - 1) / 2;
      break;
  }

  pair.aux.view = pair.main.view;
  // The margin is in whole pixels: an auxiliary map 680 wide beside a main one of 640 moves cx by
  // 20.
  pair.aux.view.cx += static_cast<float>((sizes.aux_map.width - sizes.main_map.width) / 2);
  pair.aux.view.cy += static_cast<float>((sizes.aux_map.height - sizes.main_map.height) / 2);
  return pair;
}

ProfiledPair CalibRect_RectifyProfile(const CalibRectRecord& record, const RectifySizes& sizes,
                                      ProfileUse use, const DistortionCoef& main_given,
                                      const DistortionCoef& aux_given) {
  // The profiles are derived from the record's cameras as given, not from the cropped ones in the
  // pair.
  return {
      .pair = CalibRect_Rectify(record, sizes, RectifyMode::kOntoMainCamera),
      .main_profile =
          WorkingProfile(use, main_given, sizes.main_image, record.main, kMainProfileSeam),
      .aux_profile = WorkingProfile(use, aux_given, sizes.aux_image, record.aux, kAuxProfileSeam)};
}

}  // namespace lumiset
