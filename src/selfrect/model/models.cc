/*
 * Supplies the solver with residuals and Jacobians for three ways of fitting a camera pair to
 * matches. Each call builds cameras from the parameters, takes their fundamental matrix and writes
 * one row per match; the Jacobian does the same with the matrix's derivatives, column k belonging
 * to parameter k. A focal length known beforehand replaces the fitted one in the cameras, and its
 * derivative is cleared to agree.
 */
#include "selfrect/model/models.h"

#include <utility>

#include "linear_algebra/sampson.h"

namespace lumiset {
namespace {

void SampsonDistances(const CameraPair& cameras, std::span<const MatchRecord> matches,
                      DenseVector& out) {
  const Matrix3<double> fundamental = cameras.Fundamental();
  for (size_t i = 0; i < matches.size(); ++i) {
    const MatchRecord& m = matches[i];
    out[i] = SampsonDistance(fundamental, {m.main_x, m.main_y}, {m.aux_x, m.aux_y});
  }
}

// Fills a column for each derivative of the fundamental matrix.
void SampsonJacobian(const CameraPair& cameras, std::span<const Matrix3<double>> derivatives,
                     std::span<const MatchRecord> matches, DenseMatrix& out) {
  const Matrix3<double> fundamental = cameras.Fundamental();
  for (int i = 0; i < std::ssize(matches); ++i) {
    const MatchRecord& m = matches[i];
    // Passes the start of row i, and the derivatives are written along it, so a row has to be
    // contiguous and as long as `derivatives`.
    SampsonDerivatives(fundamental, derivatives, {m.main_x, m.main_y}, {m.aux_x, m.aux_y},
                       &out(i, 0));
  }
}

// The turns depend on the angles alone.
constexpr Size kAnyImage = {1, 1};

Matrix3<double> MainTurn(const CameraPair& cameras) { return cameras.main.Rotation(); }
Matrix3<double> AuxTurn(const CameraPair& cameras) { return cameras.aux.Rotation(); }

}  // namespace

Matrix3<double> RectModelA_MainRotation(const DenseVector& params) {
  return MainTurn({params, kAnyImage});
}
Matrix3<double> RectModelA_AuxRotation(const DenseVector& params) {
  return AuxTurn({params, kAnyImage});
}
Matrix3<double> RectModelB_MainRotation(const DenseVector& params) {
  return MainTurn({params, kAnyImage});
}
Matrix3<double> RectModelB_AuxRotation(const DenseVector& params) {
  return AuxTurn({params, kAnyImage});
}
Matrix3<double> RectModelC_MainRotation(const DenseVector& params) {
  return MainTurn(CameraPair::Twins(params, kAnyImage));
}
Matrix3<double> RectModelC_AuxRotation(const DenseVector& params) {
  return AuxTurn(CameraPair::Twins(params, kAnyImage));
}

// Takes the real image size, unlike the rotations above, because the focal length scales with
// width plus height.
Matrix3<double> RectModelC_FocalDerivative(const DenseVector& params, Size image) {
  return CameraPair::Twins(params, image).main.InverseIntrinsicsByFocalExponent();
}

CameraPair RectModelA::Cameras(const DenseVector& params) const {
  CameraPair cameras(params, image_);
  // Residuals and Jacobian both come through here, so they are evaluated with the same focal
  // lengths.
  if (main_focal_ > 0) cameras.main.focal = main_focal_;
  if (aux_focal_ > 0) cameras.aux.focal = aux_focal_;
  return cameras;
}

void RectModelA::Residuals(const DenseVector& params, DenseVector& out) const {
  SampsonDistances(Cameras(params), matches_, out);
}

void RectModelA::Jacobian(const DenseVector& params, DenseMatrix& out) const {
  const CameraPair cameras = Cameras(params);
  auto by = cameras.FundamentalDerivatives();
  // The residuals no longer depend on this exponent. Its column of zeros makes the solver freeze
  // the parameter instead of stepping it.
  if (main_focal_ > 0) by[kMainFocalExponent] = {};
  if (aux_focal_ > 0) by[kAuxFocalExponent] = {};
  SampsonJacobian(cameras, by, matches_, out);
}

// Both focal lengths must be above 0, since their logarithms enter the prior; here 0 does not mean
// unknown as it does in RectModelA. `weights` needs an element for each parameter.
RectModelB::RectModelB(std::span<const MatchRecord> matches, Size image, DenseVector weights,
                       float main_focal, float aux_focal)
    : matches_(matches), image_(image), weights_(std::move(weights)), prior_(kCameraParameters) {
  prior_[kMainFocalExponent] = FocalExponent(main_focal, image);
  prior_[kAuxFocalExponent] = FocalExponent(aux_focal, image);
  // 1 stands for the middle of the image.
  prior_[kAuxCentreX] = prior_[kAuxCentreY] = 1;
}

void RectModelB::Residuals(const DenseVector& params, DenseVector& out) const {
  SampsonDistances({params, image_}, matches_, out);
  for (int k = 0; k < kCameraParameters; ++k) {
    // A weight says how many pixels of match error a unit of drift is worth: with 50, a parameter
    // 0.02 off its prior counts like a match 1 pixel off. The solver's target must have elements
    // for these rows too.
    out[matches_.size() + k] = weights_[k] * (params[k] - prior_[k]);
  }
}

void RectModelB::Jacobian(const DenseVector& params, DenseMatrix& out) const {
  const CameraPair cameras(params, image_);
  SampsonJacobian(cameras, cameras.FundamentalDerivatives(), matches_, out);
  const int first_prior = static_cast<int>(matches_.size());
  for (int r = 0; r < kCameraParameters; ++r) {
    // Writes the zeros as well, so nothing is assumed about what `out` held. The weights on the
    // diagonal add their squares to the curvature, which holds parameters that the matches barely
    // determine.
    for (int k = 0; k < kCameraParameters; ++k) out(first_prior + r, k) = r == k ? weights_[k] : 0;
  }
}

CameraPair RectModelC::Cameras(const DenseVector& params) const {
  CameraPair cameras = CameraPair::Twins(params, image_);
  if (focal_ > 0) cameras.main.focal = cameras.aux.focal = focal_;
  return cameras;
}

void RectModelC::Residuals(const DenseVector& params, DenseVector& out) const {
  SampsonDistances(Cameras(params), matches_, out);
}

void RectModelC::Jacobian(const DenseVector& params, DenseMatrix& out) const {
  const CameraPair cameras = Cameras(params);
  auto by = cameras.TwinFundamentalDerivatives();
  // One length serves both cameras, so a single exponent loses its effect.
  if (focal_ > 0) by[kMainFocalExponent] = {};
  SampsonJacobian(cameras, by, matches_, out);
}

HomographyPair Rect_BuildHomographies(const DenseVector& params, Size image) {
  const HomographyPair h = CameraPair(params, image).Homographies();
  // A homography is defined only up to scale, so dividing by the last element leaves the mapping
  // alone.
  return {h.first / h.first(2, 2), h.second / h.second(2, 2)};
}

}  // namespace lumiset
