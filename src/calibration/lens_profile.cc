/*
 * Samples a lens polynomial into a table of percentages, joins that table to a caller's, and reads
 * a table back as a factor by linear interpolation.
 */
#include "calibration/lens_profile.h"

#include <algorithm>
#include <cmath>

namespace lumiset {

DistortionCoef DistortionProfile(Size image, float fx, const LensDistortion& lens) {
  const double half_width = image.width / 2.0, half_height = image.height / 2.0;
  const double corner = std::sqrt(half_width * half_width + half_height * half_height) / fx;
  DistortionCoef profile = {};
  for (int i = 1; i <= kProfileSteps; ++i) {
    const double radius = corner * i / kProfileSteps;
    profile.values[i] = static_cast<float>(100 * (lens.Magnification(radius * radius, radius) - 1));
  }
  return profile;
}

DistortionCoef WorkingProfile(ProfileUse use, const DistortionCoef& given, Size image,
                              const CameraModel& camera, int seam) {
  DistortionCoef profile = given;
  profile.values[0] = 0;
  if (use == ProfileUse::kOuterRadii) {
    const DistortionCoef computed = DistortionProfile(image, camera.intrinsics.fx, camera.lens);
    // Entry 0 is copied too, and DistortionProfile leaves it at 0. `seam` must be from 1 to
    // kProfileSteps, or the mean below would touch entry 0 or run past the table.
    std::copy_n(computed.values, seam, profile.values);
    profile.values[seam] = (computed.values[seam] + given.values[seam]) / 2;
  }
  return profile;
}

float ProfileMagnification(const DistortionCoef& profile, float radius) {
  constexpr float kStepsWithDistortion = 12;
  const float steps = kProfileSteps * radius;
  // Negated so that a NaN radius also gives 1.
  if (!(steps < kStepsWithDistortion)) return 1;
  // Past the corner the last pair is extended: if the table ends in 4 and 5, radius 1.1 gives k =
  // 9 and 6 percent, so 1.06.
  const int k = std::min(static_cast<int>(steps), kProfileSteps - 1);
  const float inner = profile.values[k], outer = profile.values[k + 1];
  const float base = static_cast<float>(k) / kProfileSteps;
  return 1 + 0.01f * (inner + (outer - inner) * (radius - base) * kProfileSteps);
}

}  // namespace lumiset
