/*
 * Converts a stereo calibration between its compact record and the one that rectification works
 * on, and fits the latter to the frames in use. To fit it, each camera's calibrated size is taken
 * out of its tangential coefficients, the principal point is moved for the crop, and the
 * intrinsics are scaled. Extra angles, if set, then rebuild the rotation between the cameras.
 */
#include "calibration/records.h"

#include <algorithm>
#include <cmath>

#include "linear_algebra/rodrigues.h"

namespace lumiset {
namespace {

constexpr float kNoExtraAngleDegrees = 1e-7f;

void FitToFrame(CameraModel& camera, bool has_size, Size reference, float scale) {
  const Size calibrated = TakePackedSize(camera.lens);
  Intrinsics& k = camera.intrinsics;
  if (has_size) {
    // The crop comes off before the scaling, because both sizes are in unscaled pixels. The
    // integer division moves by whole pixels: 4000 against 3840 takes 80 from cx, and a difference
    // of 5 takes 2.
    k.cx -= static_cast<float>((int64_t{calibrated.width} - reference.width) / 2);
    k.cy -= static_cast<float>((int64_t{calibrated.height} - reference.height) / 2);
  }
  k = Scaled(k, scale);
}

Matrix3<float> RotationAboutAxis(int axis, float degrees) {
  Vector3<float> vector = {};
  vector[axis] = static_cast<float>(degrees * kRadiansPerDegree);
  return CalibRodrigues_VectorToMatrix(vector);
}

}  // namespace

Size TakePackedSize(LensDistortion& lens) {
  // 64000.25 gives the side 640 and leaves 0.25. A second call would then find 0, so the caller
  // must keep the size.
  const auto take = [](float& packed) {
    const int side = PackedSide(packed);
    packed = static_cast<float>(packed - double{kPackedSideFactor} * side);
    return side;
  };
  return {take(lens.p1), take(lens.p2)};
}

CalibRectRecord CalibRect_FromRecord(const CaliRecord& record) {
  return {.main = {.intrinsics = record.main, .lens = record.main_lens},
          .aux = {.intrinsics = record.aux, .lens = record.aux_lens},
          .rotation = record.rotation,
          .translation = record.translation};
}

CaliRecord CalibRect_ToRecord(const CalibRectRecord& record) {
  return {.rotation = record.rotation,
          .translation = record.translation,
          .main_lens = record.main.lens,
          .aux_lens = record.aux.lens,
          .main = record.main.intrinsics,
          .aux = record.aux.intrinsics};
}

CameraInfoRecord MakeCameraInfo(const CameraImageInfo& info, int main_width, int aux_width) {
  return {.main_reference = {info.main_width, info.main_height},
          .main_scale = static_cast<float>(main_width) / static_cast<float>(info.main_width),
          .aux_reference = {info.aux_width, info.aux_height},
          .aux_scale = static_cast<float>(aux_width) / static_cast<float>(info.aux_width)};
}

CalibRectRecord CalibRect_AdjustRecord(const CalibRectRecord& record,
                                       const CameraInfoRecord& info) {
  CalibRectRecord adjusted = record;
  // The main camera's p1 decides for both cameras.
  const bool has_sizes = PackedSide(record.main.lens.p1) != 0;
  FitToFrame(adjusted.main, has_sizes, info.main_reference, info.main_scale);
  FitToFrame(adjusted.aux, has_sizes, info.aux_reference, info.aux_scale);

  const auto is_set = [](float degrees) { return std::abs(degrees) > kNoExtraAngleDegrees; };
  if (std::none_of(info.extra_angles.begin(), info.extra_angles.end(), is_set)) return adjusted;

  // Once one extra angle is set, all three sums count: the turns are multiplied in the order x, y,
  // z, and the transpose inverts the product.
  auto rotation = Matrix3<float>::Identity();
  for (int axis = 0; axis < 3; ++axis) {
    adjusted.angles[axis] += info.extra_angles[axis];
    rotation = rotation * RotationAboutAxis(axis, adjusted.angles[axis]);
  }
  adjusted.rotation = CalibRodrigues_MatrixToVector(Transposed(rotation));
  return adjusted;
}

}  // namespace lumiset
