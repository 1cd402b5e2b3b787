// Radial distortion as a table. Entry i of a DistortionCoef is the magnification, in percent above
// none, at i tenths of the way from the principal point to the image's corner.
#pragma once

#include "calibration/records.h"

namespace lumiset {

inline constexpr int kProfileSteps = 10;

// How much of a lens's distortion is taken from the caller's profile.
enum class ProfileUse {
  kOuterRadii,  // the inner radii still follow the calibration's polynomial
  kAllRadii,
};

// The profile of a polynomial, over an image of that size.
DistortionCoef DistortionProfile(Size image, float fx, const LensDistortion& lens);

// The profile that maps are built with. For kOuterRadii it is the polynomial's below
// `seam`, `given` above it, and their mean there. Entry 0 is always 0.
DistortionCoef WorkingProfile(ProfileUse use, const DistortionCoef& given, Size image,
                              const CameraModel& camera, int seam);

// The magnification at a radius of which 1 is the corner. The last step is continued up to 1.2;
// beyond that there is no distortion.
float ProfileMagnification(const DistortionCoef& profile, float radius);

}  // namespace lumiset
