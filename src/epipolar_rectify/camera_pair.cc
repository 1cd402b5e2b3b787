#include "epipolar_rectify/camera_pair.h"

#include <algorithm>

namespace lumiset {
namespace {

using Matrix3d = Matrix3<double>;

constexpr double kFocalBase = 3;
constexpr int kNoParameter = -1;

// The cross product with the baseline (1, 0, 0).
constexpr Matrix3d kBaselineCross = {0, 0, 0, 0, 0, -1, 0, 1, 0};

enum class Axis { kX, kY, kZ };

// A rotation, or its derivative by the angle.
Matrix3d Turn(Axis axis, double angle, bool derivative = false) {
  const double c = derivative ? -std::sin(angle) : std::cos(angle);
  const double s = derivative ? std::cos(angle) : std::sin(angle);
  const double one = derivative ? 0 : 1;
  if (axis == Axis::kX) return {one, 0, 0, 0, c, -s, 0, s, c};
  if (axis == Axis::kY) return {c, 0, -s, 0, one, 0, s, 0, c};
  return {c, -s, 0, s, c, 0, 0, 0, one};
}

// Where an operation takes a parameter `by`, the factor that depends on it is differentiated.
class Cameras {
 public:
  Cameras(Size size, const PairParameters& parameters)
      : parameters_(parameters),
        focal_(std::pow(kFocalBase, parameters[kFocalExponent]) * (size.width + size.height)),
        centre_{size.width / 2.0, size.height / 2.0} {}

  Matrix3d Fundamental() const { return Between(FirstRays(), SecondRays()); }

  Matrix3d FundamentalDerivative(int by) const {
    const Matrix3d of_first = Between(FirstRays(by), SecondRays());
    const Matrix3d of_second = Between(FirstRays(), SecondRays(by));
    if (by == kFocalExponent) return of_first + of_second;
    return by <= kFirstRoll ? of_first : of_second;
  }

  HomographyPair Homographies() const {
    const double drop = HomographyApply(Projection(centre_.x) * FirstRays(), centre_).y - centre_.y;
    const Matrix3d pitch = Turn(Axis::kX, std::atan2(drop, focal_));
    return {Centred(pitch * FirstRays()), Centred(pitch * SecondRays())};
  }

 private:
  static Matrix3d Between(const Matrix3d& first_rays, const Matrix3d& second_rays) {
    return Transposed(first_rays) * kBaselineCross * second_rays;
  }

  // From pixels to directions in the rectified frame.
  Matrix3d FirstRays(int by = kNoParameter) const {
    return TurnBy(Axis::kZ, kFirstRoll, by) * TurnBy(Axis::kY, kFirstYaw, by) * Unprojection(by);
  }
  Matrix3d SecondRays(int by = kNoParameter) const {
    return TurnBy(Axis::kZ, kSecondRoll, by) * TurnBy(Axis::kY, kSecondYaw, by) *
           TurnBy(Axis::kX, kSecondPitch, by) * Unprojection(by);
  }

  Matrix3d TurnBy(Axis axis, int parameter, int by) const {
    return Turn(axis, parameters_[parameter], parameter == by);
  }

  Matrix3d Unprojection(int by) const {
    const bool derivative = by == kFocalExponent;
    const double k = (derivative ? -std::log(kFocalBase) : 1) / focal_;
    return {k, 0, -k * centre_.x, 0, k, -k * centre_.y, 0, 0, derivative ? 0.0 : 1.0};
  }

  Matrix3d Projection(double axis_column) const {
    return {focal_, 0, axis_column, 0, focal_, centre_.y, 0, 0, 1};
  }

  Homography Centred(const Matrix3d& rays) const {
    const double column = HomographyApply(Projection(centre_.x) * rays, centre_).x;
    return Projection(2 * centre_.x - column) * rays;
  }

  PairParameters parameters_;
  double focal_;
  Position centre_;
};

// The algebraic error of a match, and its gradient by the four coordinates. Both are linear in F.
struct Constraint {
  Constraint(const Matrix3d& fundamental, const SurfMatch& match) {
    const Vector3<double> first = {match.x0, match.y0, 1};
    const Vector3<double> in_first = fundamental * Vector3<double>{match.x1, match.y1, 1};
    const Vector3<double> in_second = Transposed(fundamental) * first;
    error = Dot(first, in_first);
    gradient = {in_first[0], in_first[1], in_second[0], in_second[1]};
  }

  double GradientDot(const Constraint& other) const {
    double sum = 0;
    for (size_t i = 0; i < gradient.size(); ++i) sum += gradient[i] * other.gradient[i];
    return sum;
  }

  double error;
  std::array<double, 4> gradient;
};

}  // namespace

DenseVector CameraPair_Residuals(const PairEvidence& evidence, const PairParameters& parameters) {
  const Matrix3d fundamental = Cameras(evidence.size, parameters).Fundamental();
  DenseVector residuals(evidence.matches.size());
  for (size_t i = 0; i < residuals.size(); ++i) {
    const Constraint constraint(fundamental, evidence.matches[i]);
    residuals[i] = constraint.error / std::sqrt(constraint.GradientDot(constraint));
  }
  return residuals;
}

DenseMatrix CameraPair_Jacobian(const PairEvidence& evidence, const PairParameters& parameters) {
  const Cameras cameras(evidence.size, parameters);
  const Matrix3d fundamental = cameras.Fundamental();
  std::array<Matrix3d, kPairParameterCount> derivatives;
  for (int k = 0; k < kPairParameterCount; ++k) derivatives[k] = cameras.FundamentalDerivative(k);

  DenseMatrix jacobian(static_cast<int>(evidence.matches.size()), kPairParameterCount);
  for (int i = 0; i < jacobian.rows(); ++i) {
    const Constraint value(fundamental, evidence.matches[i]);
    const double square = value.GradientDot(value);
    for (int k = 0; k < kPairParameterCount; ++k) {
      const Constraint change(derivatives[k], evidence.matches[i]);
      jacobian(i, k) =
          (change.error - value.error * value.GradientDot(change) / square) / std::sqrt(square);
    }
  }
  return jacobian;
}

DenseMatrix CameraPair_NumericJacobian(const PairEvidence& evidence,
                                       const PairParameters& parameters) {
  const DenseVector here = CameraPair_Residuals(evidence, parameters);
  DenseMatrix jacobian(static_cast<int>(here.size()), kPairParameterCount);
  for (int k = 0; k < kPairParameterCount; ++k) {
    const double step = std::max(0.01 * std::abs(parameters[k]), 1e-4);
    PairParameters moved = parameters;
    moved[k] += step;
    const DenseVector there = CameraPair_Residuals(evidence, moved);
    for (int i = 0; i < jacobian.rows(); ++i) jacobian(i, k) = (there[i] - here[i]) / step;
  }
  return jacobian;
}

HomographyPair CameraPair_Homographies(Size size, const PairParameters& parameters) {
  return Cameras(size, parameters).Homographies();
}

}  // namespace lumiset
