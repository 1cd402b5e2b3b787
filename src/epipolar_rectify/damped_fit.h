// The Levenberg-Marquardt fit of a camera pair to its matches.
#pragma once

#include "epipolar_rectify/camera_pair.h"

namespace lumiset {

struct PairFit {
  PairParameters parameters = {};
  double initial_rms = 0;  // of the residuals, in pixels
  double final_rms = 0;
};

// Starts from parallel cameras, and prefers small angles to a slightly better fit. Stops at a
// residual of a tenth of a pixel. Throws when memory runs out.
PairFit CameraPair_Fit(const PairEvidence& evidence);

}  // namespace lumiset
