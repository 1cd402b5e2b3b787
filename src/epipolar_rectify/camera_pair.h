// The model that the rectifier fits: two like pinhole cameras, each turned about its centre until
// the baseline runs along the rows.
#pragma once

#include <span>

#include "base/geometry.h"
#include "base/surf_match.h"
#include "linear_algebra/camera_pair.h"
#include "linear_algebra/dense_matrix.h"

namespace lumiset {

// The angles are in radians. The focal length is (width + height) times 3 to the focal exponent.
enum PairParameter {
  kFirstYaw,
  kFirstRoll,
  kSecondPitch,
  kSecondYaw,
  kSecondRoll,
  kFocalExponent,
  kPairParameterCount
};

using PairParameters = std::array<double, kPairParameterCount>;

// The matches to be explained, and the size of their images.
struct PairEvidence {
  std::span<const SurfMatch> matches;
  Size size;
};

// Each match's signed Sampson distance from the model's epipolar geometry, in pixels. This and the
// next two throw when memory runs out.
DenseVector CameraPair_Residuals(const PairEvidence& evidence, const PairParameters& parameters);

// Their derivatives, a row for each match: exactly, and by forward differences.
DenseMatrix CameraPair_Jacobian(const PairEvidence& evidence, const PairParameters& parameters);
DenseMatrix CameraPair_NumericJacobian(const PairEvidence& evidence,
                                       const PairParameters& parameters);

// The rectifying maps. The first image's centre stays in place, and the second's in its column.
HomographyPair CameraPair_Homographies(Size size, const PairParameters& parameters);

}  // namespace lumiset
