// The stereo calibration of a camera module, in the two forms that the library keeps it in.
#pragma once

#include <array>
#include <numbers>

#include "base/geometry.h"
#include "base/saturate.h"
#include "lumiset/records.h"

namespace lumiset {

// A pinhole camera, in pixels.
struct Intrinsics {
  float fx = 0;
  float fy = 0;
  float cx = 0;
  float cy = 0;

  bool operator==(const Intrinsics&) const = default;
};

// The same camera for a resized image.
constexpr Intrinsics Scaled(const Intrinsics& camera, float scale) {
  return {camera.fx * scale, camera.fy * scale, camera.cx * scale, camera.cy * scale};
}

// At the normalised radius r a lens magnifies by
//     1 + k1 r^2 + k2 r^4 + k3 r^6 + a1 r + a3 r^3 + a5 r^5.
// p1 and p2 are its tangential coefficients. The module also keeps in them the width and the height
// of the image that it was calibrated at (see PackedSide), until CalibRect_AdjustRecord takes these
// out.
struct LensDistortion {
  float k1 = 0;
  float k2 = 0;
  float p1 = 0;
  float p2 = 0;
  float k3 = 0;
  float a1 = 0;
  float a3 = 0;
  float a5 = 0;

  template <typename T>
  T Magnification(T radius_squared, T radius) const {
    const T r2 = radius_squared, r4 = r2 * r2;
    return 1 + r2 * (k1 + k2 * r2 + k3 * r4) + radius * (a1 + a3 * r2 + a5 * r4);
  }

  bool operator==(const LensDistortion&) const = default;
};

inline constexpr int kPackedSideFactor = 100;

// The side in a value that holds side * kPackedSideFactor + a small coefficient.
constexpr int PackedSide(double packed) { return Saturate<int>(packed / kPackedSideFactor + 0.5); }

// Returns the size in p1 and p2, and leaves only the coefficients there.
Size TakePackedSize(LensDistortion& lens);

inline constexpr double kRadiansPerDegree = std::numbers::pi / 180;

// What the engines keep of a calibration blob.
struct CaliRecord {
  std::array<float, 3> rotation = {};  // of the auxiliary camera: its axis times radians
  std::array<float, 3> translation = {};
  LensDistortion main_lens;
  LensDistortion aux_lens;
  Intrinsics main;
  Intrinsics aux;

  bool operator==(const CaliRecord&) const = default;
};

struct CameraModel {
  Intrinsics intrinsics;
  float skew = 0;
  LensDistortion lens;
};

// What the rectification maps are built from.
struct CalibRectRecord {
  CameraModel main;
  CameraModel aux;
  std::array<float, 3> rotation = {};
  std::array<float, 3> angles = {};  // about x, y and z in degrees; see CalibRect_AdjustRecord
  std::array<float, 3> translation = {};
};

// The same values in the other record. Skews and angles start at 0, and are not carried back.
CalibRectRecord CalibRect_FromRecord(const CaliRecord& record);
CaliRecord CalibRect_ToRecord(const CalibRectRecord& record);

// How the frames relate to the cameras' full images.
struct CameraInfoRecord {
  Size main_reference;
  float main_scale = 1;  // the frame's width over the reference width
  Size aux_reference;
  float aux_scale = 1;
  std::array<float, 3> extra_angles = {};  // in degrees
};

// For frames of the given widths, with no extra angles. Both of info's widths must be at least 1.
CameraInfoRecord MakeCameraInfo(const CameraImageInfo& info, int main_width, int aux_width);

// Re-expresses a calibration for the frames: the reference images are taken as centred crops of the
// calibrated ones, and the frames as scaled copies of those. Extra angles that are not all zero are
// added to the record's, and the rotation by their sums REPLACES the calibrated one.
CalibRectRecord CalibRect_AdjustRecord(const CalibRectRecord& record, const CameraInfoRecord& info);

}  // namespace lumiset
