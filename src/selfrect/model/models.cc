#include "selfrect/model/models.h"

#include <cmath>
#include <utility>

namespace lumiset {
namespace {

// A match under a fundamental matrix, or under its derivative: every field is linear in it.
struct EpipolarTerms {
  EpipolarTerms(const Matrix3<double>& fundamental, const MatchRecord& match) {
    const Vector3<double> main = {match.main_x, match.main_y, 1};
    main_line = fundamental * Vector3<double>{match.aux_x, match.aux_y, 1};
    aux_line = Transposed(fundamental) * main;
    offset = Dot(main, main_line);
  }

  double DotOfNormals(const EpipolarTerms& other) const {
    return main_line[0] * other.main_line[0] + main_line[1] * other.main_line[1] +
           aux_line[0] * other.aux_line[0] + aux_line[1] * other.aux_line[1];
  }

  // 0 for a match at the epipoles, which says nothing about the geometry.
  double Norm() const { return std::sqrt(DotOfNormals(*this)); }

  Vector3<double> main_line;
  Vector3<double> aux_line;
  double offset;
};

void SampsonDistances(const CameraPair& cameras, std::span<const MatchRecord> matches,
                      DenseVector& out) {
  const Matrix3<double> fundamental = cameras.Fundamental();
  for (size_t i = 0; i < matches.size(); ++i) {
    const EpipolarTerms terms(fundamental, matches[i]);
    const double norm = terms.Norm();
    out[i] = norm == 0 ? 0 : terms.offset / norm;
  }
}

// Fills a column for each derivative of the fundamental matrix.
void SampsonJacobian(const CameraPair& cameras, std::span<const Matrix3<double>> derivatives,
                     std::span<const MatchRecord> matches, DenseMatrix& out) {
  const Matrix3<double> fundamental = cameras.Fundamental();
  for (int i = 0; i < std::ssize(matches); ++i) {
    const EpipolarTerms terms(fundamental, matches[i]);
    const double norm = terms.Norm();
    const double by_norm = terms.offset / (norm * norm * norm);
    for (int k = 0; k < std::ssize(derivatives); ++k) {
      const EpipolarTerms change(derivatives[k], matches[i]);
      out(i, k) = norm == 0 ? 0 : change.offset / norm - by_norm * terms.DotOfNormals(change);
    }
  }
}

}  // namespace

CameraPair RectModelA::Cameras(const DenseVector& params) const {
  CameraPair cameras(params, image_);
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
  if (main_focal_ > 0) by[kMainFocalExponent] = {};
  if (aux_focal_ > 0) by[kAuxFocalExponent] = {};
  SampsonJacobian(cameras, by, matches_, out);
}

RectModelB::RectModelB(std::span<const MatchRecord> matches, Size image, DenseVector weights,
                       float main_focal, float aux_focal)
    : matches_(matches), image_(image), weights_(std::move(weights)), prior_(kCameraParameters) {
  prior_[kMainFocalExponent] = FocalExponent(main_focal, image);
  prior_[kAuxFocalExponent] = FocalExponent(aux_focal, image);
  prior_[kAuxCentreX] = prior_[kAuxCentreY] = 1;
}

void RectModelB::Residuals(const DenseVector& params, DenseVector& out) const {
  SampsonDistances({params, image_}, matches_, out);
  for (int k = 0; k < kCameraParameters; ++k) {
    out[matches_.size() + k] = weights_[k] * (params[k] - prior_[k]);
  }
}

void RectModelB::Jacobian(const DenseVector& params, DenseMatrix& out) const {
  const CameraPair cameras(params, image_);
  SampsonJacobian(cameras, cameras.FundamentalDerivatives(), matches_, out);
  const int first_prior = static_cast<int>(matches_.size());
  for (int r = 0; r < kCameraParameters; ++r) {
    for (int k = 0; k < kCameraParameters; ++k) out(first_prior + r, k) = r == k ? weights_[k] : 0;
  }
}

CameraPair RectModelC::Cameras(const DenseVector& params) const {
  const double exponent = params[kMainFocalExponent];
  CameraPair cameras({-params[kMainAngleY], params[kMainAngleZ], params[kAuxAngleX],
                      -params[kAuxAngleY], params[kAuxAngleZ], exponent, exponent, 1, 1},
                     image_);
  if (focal_ > 0) cameras.main.focal = cameras.aux.focal = focal_;
  return cameras;
}

void RectModelC::Residuals(const DenseVector& params, DenseVector& out) const {
  SampsonDistances(Cameras(params), matches_, out);
}

void RectModelC::Jacobian(const DenseVector& params, DenseMatrix& out) const {
  const CameraPair cameras = Cameras(params);
  auto by = cameras.FundamentalDerivatives();
  for (CameraParameter reversed : {kMainAngleY, kAuxAngleY}) by[reversed] = by[reversed] * -1;
  by[kMainFocalExponent] =
      focal_ > 0 ? Matrix3<double>{} : by[kMainFocalExponent] + by[kAuxFocalExponent];
  SampsonJacobian(cameras, std::span(by).first(kParameters), matches_, out);
}

}  // namespace lumiset
