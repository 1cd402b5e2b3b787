// Chooses the two views that a calibrated pair is warped into.
#pragma once

#include "calibration/lens_profile.h"
#include "calibration/records.h"
#include "linear_algebra/matrix3.h"

namespace lumiset {

// A real camera, and the ideal one at the same place whose picture is wanted.
struct RectifiedCamera {
  CameraModel camera;                                    // with no size packed into its lens
  Matrix3<float> rotation = Matrix3<float>::Identity();  // from the camera to the view
  Intrinsics view;
};

enum class RectifyMode {
  // Turns both cameras to lie along the baseline, and keeps the main image's corners centred.
  kOntoBaseline = 0,
  // Turns only the auxiliary camera, to look the way that the main one does.
  kOntoMainCamera = 1,
  // As the first, with the principal points at the centres of the maps.
  kOntoBaselineCentred = 2,
};

struct RectifySizes {
  Size main_image;
  Size aux_image;
  Size main_map;
  Size aux_map;
};

struct RectifiedPair {
  RectifiedCamera main;
  RectifiedCamera aux;
  float scale = 1;  // from the main image to its map

  // Of the modes that turn onto the baseline.
  bool vertical_baseline = false;
  float baseline_degrees = 0;  // how far off its axis it lay
};

// Both views have the main camera's focal lengths at the scale of its map. A record that has not
// been adjusted is taken to be for images of which these are centred crops.
RectifiedPair CalibRect_Rectify(const CalibRectRecord& record, const RectifySizes& sizes,
                                RectifyMode mode);

// The entries at which a caller's profile takes over from the polynomial, for kOuterRadii.
inline constexpr int kMainProfileSeam = 9;
inline constexpr int kAuxProfileSeam = 8;

struct ProfiledPair {
  RectifiedPair pair;
  DistortionCoef main_profile;  // to build each camera's maps with: see WorkingProfile
  DistortionCoef aux_profile;
};

// CalibRect_Rectify onto the main camera, with the profiles that stand for each lens's polynomial.
ProfiledPair CalibRect_RectifyProfile(const CalibRectRecord& record, const RectifySizes& sizes,
                                      ProfileUse use, const DistortionCoef& main_given,
                                      const DistortionCoef& aux_given);

}  // namespace lumiset
