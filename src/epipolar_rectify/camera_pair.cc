/*
 * Turns a vector of camera parameters into the quantities a least-squares fit needs: one residual
 * per match, and the derivatives of those residuals. Each function builds the twin cameras afresh
 * from the parameters and the image size, so no state is kept between calls. The same model also
 * yields the rectifying homographies once the parameters are settled.
 */
#include "epipolar_rectify/camera_pair.h"

#include <algorithm>

#include "linear_algebra/sampson.h"

namespace lumiset {

// Parameter vectors pass straight into the camera model, so the two counts must stay equal.
static_assert(kPairParameterCount == kTwinCameraParameters);

DenseVector CameraPair_Residuals(const PairEvidence& evidence, const PairParameters& parameters) {
  const Matrix3<double> fundamental = CameraPair::Twins(parameters, evidence.size).Fundamental();
  DenseVector residuals(evidence.matches.size());
  for (size_t i = 0; i < residuals.size(); ++i) {
    const SurfMatch& match = evidence.matches[i];
    residuals[i] = SampsonDistance(fundamental, {match.x0, match.y0}, {match.x1, match.y1});
  }
  return residuals;
}

DenseMatrix CameraPair_Jacobian(const PairEvidence& evidence, const PairParameters& parameters) {
  const CameraPair cameras = CameraPair::Twins(parameters, evidence.size);
  const Matrix3<double> fundamental = cameras.Fundamental();
  const auto derivatives = cameras.TwinFundamentalDerivatives();
  DenseMatrix jacobian(static_cast<int>(evidence.matches.size()), kPairParameterCount);
  for (int i = 0; i < jacobian.rows(); ++i) {
    const SurfMatch& match = evidence.matches[i];
    // Fills the whole row through a pointer to its first element, which needs the row's entries to
    // lie side by side.
    SampsonDerivatives(fundamental, derivatives, {match.x0, match.y0}, {match.x1, match.y1},
                       &jacobian(i, 0));
  }
  return jacobian;
}

DenseMatrix CameraPair_NumericJacobian(const PairEvidence& evidence,
                                       const PairParameters& parameters) {
  const DenseVector here = CameraPair_Residuals(evidence, parameters);
  DenseMatrix jacobian(static_cast<int>(here.size()), kPairParameterCount);
  for (int k = 0; k < kPairParameterCount; ++k) {
    // One percent of the parameter, with a floor that keeps the divisor above zero: 0.5 moves by
    // 0.005, and 0 by 0.0001.
    const double step = std::max(0.01 * std::abs(parameters[k]), 1e-4);
    PairParameters moved = parameters;
    moved[k] += step;
    const DenseVector there = CameraPair_Residuals(evidence, moved);
    for (int i = 0; i < jacobian.rows(); ++i) jacobian(i, k) = (there[i] - here[i]) / step;
  }
  return jacobian;
}

HomographyPair CameraPair_Homographies(Size size, const PairParameters& parameters) {
  return CameraPair::Twins(parameters, size).Homographies();
}

}  // namespace lumiset
