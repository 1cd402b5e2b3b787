/*
 * Converts rotation vectors to matrices and back, and checks the derivatives of both directions. A
 * rotation vector points along the axis and its length is the angle in radians. Angles up to half
 * a turn survive the round trip; at exactly half a turn both signs of the axis describe the same
 * matrix, so the expected sign is a convention. Two conversions exist with opposite directions of
 * rotation.
 */
#include "linear_algebra/rodrigues.h"

#include <gtest/gtest.h>

#include <numbers>

namespace lumiset {
namespace {

using Vec = Vector3<float>;
constexpr float kPi = std::numbers::pi_v<float>;

template <size_t N>
void ExpectNear(const std::array<float, N>& a, const std::array<float, N>& b, float tolerance) {
  for (size_t i = 0; i < N; ++i) EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
}

TEST(Rodrigues, TurnsRightHandedAndConvertsBack) {
  ExpectNear(CalibRodrigues_VectorToMatrix({0, 0, kPi / 2}) * Vec{1, 0, 0}, {0, 1, 0}, 1e-6f);
  // The zero vector needs an axis that is undefined, and the last one is about 2.6 long, still
  // below pi, so that it comes back as itself and not as the shorter turn the other way.
  for (const Vec& vector : {Vec{}, Vec{0.1f, -0.2f, 0.05f}, Vec{-1.5f, 0.7f, 2}}) {
    // Scaling leaves the nearest rotation the same.
    ExpectNear(CalibRodrigues_MatrixToVector(CalibRodrigues_VectorToMatrix(vector) * 1.1f), vector,
               1e-5f);
  }
  ExpectNear(CalibRodrigues_MatrixToVector({1, 0, 0, 0, -1, 0, 0, 0, -1}), {kPi, 0, 0}, 1e-5f);
  // The off-diagonal -1 says that y and z of the axis have opposite signs, and the positive sign
  // goes to y. Both parts are pi / sqrt(2), so the length is pi.
  const float side = kPi / std::sqrt(2.0f);
  ExpectNear(CalibRodrigues_MatrixToVector({-1, 0, 0, 0, 0, -1, 0, -1, 0}), {0, side, -side},
             2e-3f);
}

TEST(Rodrigues, GivesTheInverseRotationInDoublePrecision) {
  EXPECT_EQ(RotationVector_ToMatrix({}), Matrix3<double>::Identity());
  const Vec vector = {0.3f, -0.1f, 0.2f};
  // For the same vector the double-precision function yields the transpose of the other one's
  // matrix. Exchanging the two would reverse the rotation.
  const Matrix3<double> undo = RotationVector_ToMatrix(vector);
  const Matrix3<float> turn = CalibRodrigues_VectorToMatrix(vector);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      double sum = 0;
      for (int k = 0; k < 3; ++k) sum += undo(r, k) * turn(k, c);
      EXPECT_NEAR(sum, r == c, 1e-6) << r << c;
    }
  }
}

TEST(Rodrigues, JacobiansMatchDifferencesAndInvertEachOther) {
  constexpr float kStep = 1e-2f;
  for (const Vec& vector : {Vec{}, Vec{0.4f, -0.9f, 0.3f}}) {
    RodriguesJacobian forward, backward;
    CalibRodrigues_MatrixToVector(CalibRodrigues_VectorToMatrix(vector, &forward), &backward);
    for (int i = 0; i < 3; ++i) {
      Vec above = vector, below = vector;
      // Central differences: their error shrinks with the square of the step, about 1e-4 times a
      // small factor here, while a much smaller step would drown in float rounding.
      above[i] += kStep, below[i] -= kStep;
      const auto change =
          CalibRodrigues_VectorToMatrix(above) + CalibRodrigues_VectorToMatrix(below) * -1;
      ExpectNear(forward[i].elements, (change / (2 * kStep)).elements, 1e-4f);

      for (int j = 0; j < 3; ++j) {
        float chained = 0;
        // By the chain rule, going to the matrix and back changes element j with element i by 1 if
        // they are the same and by 0 otherwise.
        for (int k = 0; k < 9; ++k) chained += backward[j].elements[k] * forward[i].elements[k];
        EXPECT_NEAR(chained, i == j, 1e-4f);
      }
    }
  }
}

}  // namespace
}  // namespace lumiset
