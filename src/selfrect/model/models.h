// The models whose residuals are the matches' Sampson distances, in pixels, from the epipolar
// geometry of a CameraPair. None owns its matches.
#pragma once

#include <span>

#include "linear_algebra/camera_pair.h"
#include "selfrect/match_record.h"
#include "selfrect/model/solver.h"

namespace lumiset {

// All nine parameters, and a residual for each match. A focal length above 0 is taken as known,
// and its exponent then has no effect.
class RectModelA : public RectModel {
 public:
  RectModelA(std::span<const MatchRecord> matches, Size image, float main_focal, float aux_focal)
      : matches_(matches), image_(image), main_focal_(main_focal), aux_focal_(aux_focal) {}

  void Residuals(const DenseVector& params, DenseVector& out) const override;
  void Jacobian(const DenseVector& params, DenseMatrix& out) const override;

 private:
  CameraPair Cameras(const DenseVector& params) const;

  std::span<const MatchRecord> matches_;
  Size image_;
  float main_focal_;
  float aux_focal_;
};

// All nine parameters, with nine more residuals after the matches': each parameter's weighted
// distance from that of an aligned pair with the guessed focal lengths. The one for captures,
// where the calibration has left little to correct.
class RectModelB : public RectModel {
 public:
  RectModelB(std::span<const MatchRecord> matches, Size image, DenseVector weights,
             float main_focal, float aux_focal);

  // The parameters of that aligned pair.
  const DenseVector& prior() const { return prior_; }

  void Residuals(const DenseVector& params, DenseVector& out) const override;
  void Jacobian(const DenseVector& params, DenseMatrix& out) const override;

 private:
  std::span<const MatchRecord> matches_;
  Size image_;
  DenseVector weights_;
  DenseVector prior_;
};

// The parameters of twin cameras. A focal length above 0 is taken as known.
class RectModelC : public RectModel {
 public:
  RectModelC(std::span<const MatchRecord> matches, Size image, float focal)
      : matches_(matches), image_(image), focal_(focal) {}

  void Residuals(const DenseVector& params, DenseVector& out) const override;
  void Jacobian(const DenseVector& params, DenseMatrix& out) const override;

 private:
  CameraPair Cameras(const DenseVector& params) const;

  std::span<const MatchRecord> matches_;
  Size image_;
  float focal_;
};

// The turns of the main and the auxiliary camera for each model's parameters. RectModelA's are
// RectModelB's; RectModelC's turn about Y the other way round.
Matrix3<double> RectModelA_MainRotation(const DenseVector& params);
Matrix3<double> RectModelA_AuxRotation(const DenseVector& params);
Matrix3<double> RectModelB_MainRotation(const DenseVector& params);
Matrix3<double> RectModelB_AuxRotation(const DenseVector& params);
Matrix3<double> RectModelC_MainRotation(const DenseVector& params);
Matrix3<double> RectModelC_AuxRotation(const DenseVector& params);

// The derivative of RectModelC's inverse intrinsic matrix by the focal exponent, for the focal
// length that the exponent gives. The model takes it as 0 when its focal length is known.
Matrix3<double> RectModelC_FocalDerivative(const DenseVector& params, Size image);

// The rectifying warps for the parameters of a RectModelB. Their last elements are 1.
HomographyPair Rect_BuildHomographies(const DenseVector& params, Size image);

}  // namespace lumiset
