// Selection of the matches that agree with one another, by random samples. The samples are the same
// on every call. `inliers` has an entry for each match, and is left alone if no model is found.
#pragma once

#include <span>

#include "base/status.h"
#include "base/surf_match.h"
#include "linear_algebra/matrix3.h"

namespace lumiset {

// For a pair that is nearly rectified: marks the largest set whose row in the second image is,
// to less than a pixel, an affine function of the position in the first.
void FMatrix_RANSAC_3_Point(std::span<const SurfMatch> matches, std::span<bool> inliers);

// For any pair: the seven-point method, for the F with (x1, y1, 1) F (x0, y0, 1) = 0. An inlier's
// distances from its two epipolar lines, added in squares, are within `threshold` pixels.
// kInvalidArgument unless that is positive.
Status FMatrix_RANSAC(std::span<const SurfMatch> matches, double threshold, std::span<bool> inliers,
                      Matrix3<double>& fundamental);

}  // namespace lumiset
