/*
 * Divides the epipolar residual of a point pair by the length of its gradient over the four
 * coordinates, and differentiates that quotient. Both functions evaluate the pair through
 * EpipolarTerms; since its fields are linear in the matrix, feeding it a derivative matrix yields
 * the derivatives of the fields.
 */
#include "linear_algebra/sampson.h"

#include <cmath>

namespace lumiset {
namespace {

// A pair under a fundamental matrix, or under its derivative: every field is linear in it.
struct EpipolarTerms {
  EpipolarTerms(const Matrix3<double>& fundamental, Position first, Position second)
      : first_line(fundamental * Vector3<double>{second.x, second.y, 1}),
        second_line(Transposed(fundamental) * Vector3<double>{first.x, first.y, 1}),
        offset(Dot(Vector3<double>{first.x, first.y, 1}, first_line)) {}

  // The third components are left out, as they are not part of the gradient by the coordinates.
  double DotOfNormals(const EpipolarTerms& other) const {
    return first_line[0] * other.first_line[0] + first_line[1] * other.first_line[1] +
           second_line[0] * other.second_line[0] + second_line[1] * other.second_line[1];
  }
  double Norm() const { return std::sqrt(DotOfNormals(*this)); }

  // Must stay declared before `offset`, whose initialiser reads it.
  Vector3<double> first_line;
  Vector3<double> second_line;
  double offset;
};

}  // namespace

double SampsonDistance(const Matrix3<double>& fundamental, Position first, Position second) {
  const EpipolarTerms terms(fundamental, first, second);
  const double norm = terms.Norm();
  return norm == 0 ? 0 : terms.offset / norm;
}

void SampsonDerivatives(const Matrix3<double>& fundamental,
                        std::span<const Matrix3<double>> derivatives, Position first,
                        Position second, double* out) {
  const EpipolarTerms terms(fundamental, first, second);
  const double norm = terms.Norm();
  // Not finite when the norm is 0, but the loop then writes 0 without using it.
  const double by_norm = terms.offset / (norm * norm * norm);
  // The quotient rule for offset / norm; `out` needs room for one value per derivative.
  for (const Matrix3<double>& derivative : derivatives) {
    const EpipolarTerms change(derivative, first, second);
    *out++ = norm == 0 ? 0 : change.offset / norm - by_norm * terms.DotOfNormals(change);
  }
}

}  // namespace lumiset
