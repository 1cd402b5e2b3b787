// 3 x 3 matrices and 3-vectors as plain values. Every sum is taken from left to right.
#pragma once

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace lumiset {

// A bare std::array: unlike Matrix3, a local one declared without braces has indeterminate
// elements.
template <typename T>
using Vector3 = std::array<T, 3>;

// Row by row: Matrix3<double>{1, 0, tx, 0, 1, ty, 0, 0, 1}. All zeros by default.
template <typename T>
struct Matrix3 {
  std::array<T, 9> elements = {};

  static constexpr Matrix3 Identity() { return {1, 0, 0, 0, 1, 0, 0, 0, 1}; }
  static constexpr Matrix3 Translation(T x, T y) { return {1, 0, x, 0, 1, y, 0, 0, 1}; }

  // The indices are not checked and must be 0 to 2; (1, 2) is elements[5].
  constexpr T& operator()(int row, int col) { return elements[row * 3 + col]; }
  constexpr T operator()(int row, int col) const { return elements[row * 3 + col]; }
  // Compares exactly, with no tolerance, so a matrix that holds a NaN is not even equal to itself.
  constexpr bool operator==(const Matrix3&) const = default;
};

template <typename T>
constexpr T Dot(const Vector3<T>& a, const Vector3<T>& b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// (1, 0, 0) x (0, 1, 0) gives (0, 0, 1), and exchanging the operands flips the sign.
template <typename T>
constexpr Vector3<T> Cross(const Vector3<T>& a, const Vector3<T>& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The type of `factor` takes no part in deduction, so a Vector3<float> can be scaled by a plain
// -1.
template <typename T>
constexpr Vector3<T> Scaled(const Vector3<T>& v, std::type_identity_t<T> factor) {
  return {v[0] * factor, v[1] * factor, v[2] * factor};
}

template <typename T>
T Length(const Vector3<T>& v) {
  return std::sqrt(Dot(v, v));
}

// Not finite for the zero vector.
template <typename T>
Vector3<T> Normalized(const Vector3<T>& v) {
  const T length = Length(v);
  return {v[0] / length, v[1] / length, v[2] / length};
}

template <typename T>
constexpr Vector3<T> operator*(const Matrix3<T>& m, const Vector3<T>& v) {
  const auto row = [&](int r) { return m(r, 0) * v[0] + m(r, 1) * v[1] + m(r, 2) * v[2]; };
  return {row(0), row(1), row(2)};
}

// Applied to a vector, the product acts as `b` first and then `a`. It is built in a matrix of its
// own, so the result may be assigned to an operand.
template <typename T>
constexpr Matrix3<T> operator*(const Matrix3<T>& a, const Matrix3<T>& b) {
  Matrix3<T> product;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      product(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c);
    }
  }
  return product;
}

template <typename T>
constexpr Matrix3<T> operator*(Matrix3<T> m, std::type_identity_t<T> factor) {
  for (T& element : m.elements) element *= factor;
  return m;
}

template <typename T>
constexpr Matrix3<T> operator/(Matrix3<T> m, std::type_identity_t<T> divisor) {
  for (T& element : m.elements) element /= divisor;
  return m;
}

template <typename T>
constexpr Matrix3<T> operator+(Matrix3<T> a, const Matrix3<T>& b) {
  for (int i = 0; i < 9; ++i) a.elements[i] += b.elements[i];
  return a;
}

template <typename T>
constexpr Matrix3<T> Transposed(const Matrix3<T>& m) {
  return {m(0, 0), m(1, 0), m(2, 0), m(0, 1), m(1, 1), m(2, 1), m(0, 2), m(1, 2), m(2, 2)};
}

// The three wrapped diagonals that fall to the right, less the three that fall to the left.
template <typename T>
constexpr T Determinant(const Matrix3<T>& matrix) {
  const auto& m = matrix.elements;
  return m[0] * m[4] * m[8] + m[1] * m[5] * m[6] + m[2] * m[3] * m[7] - m[2] * m[4] * m[6] -
         m[0] * m[5] * m[7] - m[1] * m[3] * m[8];
}

template <typename T>
constexpr Matrix3<T> Adjugate(const Matrix3<T>& m) {
  Matrix3<T> adjugate;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Taking the next two indices cyclically gives the cofactor's sign without a separate
      // factor. For r = 0, c = 1 the result is m(1, 2) m(2, 0) - m(1, 0) m(2, 2), already the
      // negated minor. Writing it to (c, r) makes the transpose that an adjugate needs.
      const int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
      adjugate(c, r) = m(r1, c1) * m(r2, c2) - m(r1, c2) * m(r2, c1);
    }
  }
  return adjugate;
}

// Nothing unless the determinant's magnitude is above `singular`.
template <typename T>
std::optional<Matrix3<T>> Inverse(
    const Matrix3<T>& m,
    std::type_identity_t<T> singular = static_cast<T>(std::numeric_limits<double>::epsilon())) {
  const T determinant = Determinant(m);
  // Negated so that a NaN determinant is refused too. The bound is absolute and so depends on the
  // matrix's scale: with the default, 1e-6 times the identity has the determinant 1e-18 and is
  // refused, while 1e-5 times it passes with 1e-15.
  if (!(std::abs(determinant) > singular)) return std::nullopt;
  return Adjugate(m) * (1 / determinant);
}

}  // namespace lumiset
