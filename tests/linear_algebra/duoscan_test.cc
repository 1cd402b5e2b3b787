/*
 * Checks matrix operations of variable and of fixed size, in single and double precision, together
 * with two integer helpers. The variable-size operations write into a matrix the caller has
 * already shaped, and return false without writing if the shapes or indices do not fit. Fixed-size
 * ones return values; element access reports a bad index with false or an empty optional. Inverses
 * fall back to the identity when the determinant is too small, while the pseudo-inverse works for
 * any rank.
 */
#include <gtest/gtest.h>

#include <vector>

#include "linear_algebra/duoscan_matrix.h"
#include "linear_algebra/integer_math.h"
#include "linear_algebra/mat3f.h"

namespace lumiset {
namespace {

// The column count is derived from the number of values, so that number must be a multiple of the
// rows; otherwise the copy would run past the matrix.
DenseMatrix MatrixOf(int rows, const std::vector<double>& values) {
  DenseMatrix matrix(rows, static_cast<int>(values.size()) / rows);
  std::copy(values.begin(), values.end(), matrix.data());
  return matrix;
}

std::vector<double> ValuesOf(const DenseMatrix& m) { return {m.data(), m.data() + m.size()}; }

template <typename T>
void ExpectNear(const Matrix3<T>& actual, const Matrix3<T>& expected, double tolerance) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual.elements[i], expected.elements[i], tolerance) << i;
}

TEST(DuoscanMatrix, OperatesOnMatchingShapesAndRefusesOthers) {
  DenseMatrix a = MatrixOf(2, {1, 2, 3, 4, 5, 6});
  DenseMatrix transposed(3, 2), square(2, 2), squares(2, 3);
  // The steps feed one another. The transpose with its columns swapped is 4 1 / 5 2 / 6 3, the
  // product with it is 32 14 / 77 32, and swapping the rows gives the 77 32 / 32 14 expected at
  // the end.
  ASSERT_TRUE(DUOSCAN_qnrGetTranspose(a, transposed));
  ASSERT_TRUE(DUOSCAN_qnrSwapCols(transposed, 0, 1));
  ASSERT_TRUE(DUOSCAN_qnrMatMul(a, transposed, square));
  ASSERT_TRUE(DUOSCAN_qnrSwapRows(square, 0, 1));
  DenseVector product(2);
  ASSERT_TRUE(DUOSCAN_qnrMatMulVector(a, {1, 0, -2}, product));
  EXPECT_EQ(product, (DenseVector{-5, -8}));
  ASSERT_TRUE(DUOSCAN_qnrMatDotMul(a, a, squares));
  // The destination is also an operand, so elementwise operations have to tolerate working in
  // place. Each result is v * v - v, such as 36 - 6 = 30.
  ASSERT_TRUE(DUOSCAN_qnrMatSub(squares, a, squares));
  EXPECT_EQ(ValuesOf(squares), (DenseVector{0, 2, 6, 12, 20, 30}));

  // The inner sizes 3 and 2 disagree here, and the next two calls have a destination of the wrong
  // shape. The indices 2 and -1 lie just outside a matrix of 2 by 2.
  EXPECT_FALSE(DUOSCAN_qnrMatMul(a, a, square));
  EXPECT_FALSE(DUOSCAN_qnrMatAdd(a, a, square));
  EXPECT_FALSE(DUOSCAN_qnrGetTranspose(a, square));
  EXPECT_FALSE(DUOSCAN_qnrSwapRows(square, 0, 2));
  EXPECT_FALSE(DUOSCAN_qnrSwapCols(square, -1, 0));
  // None of the refused calls may have changed the destination they were given.
  EXPECT_EQ(ValuesOf(square), (DenseVector{77, 32, 32, 14}));
}

TEST(DuoscanMatrix, InvertsOrFallsBack) {
  const Matrix3<float> m = {2, 1, -1, 0.5f, 3, 2, -4, 1, 5};
  ExpectNear(Mat3f_Inverse(m) * m, Matrix3<float>::Identity(), 1e-6);
  EXPECT_EQ(Mat3f_MulVector(m, {1, 2, 3}), (Vector3<float>{1, 12.5f, 13}));
  EXPECT_EQ(Mat3f_Inverse({1e-17f, 0, 0, 0, 1, 0, 0, 0, 1}), Matrix3<float>::Identity());

  const Matrix3<double> rank_two = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The rows are evenly spaced, so the determinant is -3 + 12 - 9 = 0 and the plain inverse gives
  // up.
  EXPECT_EQ(DUOSCAN_Matrix3Inverse(rank_two), Matrix3<double>::Identity());
  // Multiplying by 36 turns the exact pseudo-inverse into whole numbers.
  ExpectNear(DUOSCAN_Matrix3PseudoInverse(rank_two) * 36, {-23, -6, 11, -2, 0, 2, 19, 6, -7}, 1e-9);
  // The pseudo-inverse of zero is zero, unlike the plain inverse with its identity.
  EXPECT_EQ(DUOSCAN_Matrix3PseudoInverse({}), Matrix3<double>{});
}

TEST(DuoscanMatrix, NamesTheSmallOperationsInBothPrecisions) {
  Matrix3<double> m = DUOSCAN_Matrix3Identity();
  ASSERT_TRUE(DUOSCAN_Matrix3SetVal(m, 0, 2, 5.0));
  ASSERT_TRUE(DUOSCAN_Matrix3SetVal(m, 2, 1, -2.0));
  // An index of 3 or -1 is refused, and the comparison below shows that the 9 was stored nowhere.
  EXPECT_FALSE(DUOSCAN_Matrix3SetVal(m, 3, 0, 9.0));
  EXPECT_FALSE(DUOSCAN_Matrix3SetVal(m, 0, -1, 9.0));
  EXPECT_EQ(m, (Matrix3<double>{1, 0, 5, 0, 1, 0, 0, -2, 1}));
  EXPECT_EQ(DUOSCAN_Matrix3GetVal(m, 2, 1), -2.0);
  EXPECT_EQ(DUOSCAN_Matrix3GetVal(m, 1, 3), std::nullopt);
  EXPECT_EQ(DUOSCAN_Matrix3Transpose(m), (Matrix3<double>{1, 0, 0, 0, 1, -2, 5, 0, 1}));
  EXPECT_EQ(DUOSCAN_Matrix3Add(m, DUOSCAN_Matrix3Zero()), m);

  const Matrix3<double> a = {2, 1, -1, 0.5, 3, 2, -4, 1, 5};
  // The expansion is 2 * 13 - 10.5 - 12.5 = 3.
  EXPECT_DOUBLE_EQ(DUOSCAN_Matrix3Det(a), 3);
  EXPECT_EQ(DUOSCAN_Matrix3Mul(a, m), (Matrix3<double>{2, 3, 9, 0.5, -1, 4.5, -4, -9, -15}));
  EXPECT_EQ(DUOSCAN_Matrix3MulVector(a, {1, 2, 3}), (Vector3<double>{1, 12.5, 13}));
  ExpectNear(DUOSCAN_Matrix3Mul(DUOSCAN_Matrix3Inverse(a), a), Matrix3<double>::Identity(), 1e-12);

  Vector3<float> v = {};
  ASSERT_TRUE(DUOSCAN_Vector3SetValf(v, 1, 4));
  EXPECT_FALSE(DUOSCAN_Vector3SetValf(v, 3, 4));
  EXPECT_EQ(DUOSCAN_Vector3GetValf(v, 1), 4.0f);
  EXPECT_EQ(DUOSCAN_Vector3GetValf(v, -1), std::nullopt);
  // The vector is 0 4 0 by now, so the product is 4 * 2 = 8.
  EXPECT_FLOAT_EQ(DUOSCAN_Vector3Dotf(v, {1, 2, 3}), 8);
  const Matrix3<float> f = {2, 1, -1, 0.5f, 3, 2, -4, 1, 5};
  EXPECT_FLOAT_EQ(DUOSCAN_Matrix3Detf(f), 3);
  EXPECT_EQ(DUOSCAN_Matrix3MulVectorf(f, {1, 2, 3}), (Vector3<float>{1, 12.5f, 13}));
  ExpectNear(DUOSCAN_Matrix3Inversef(f) * f, Matrix3<float>::Identity(), 1e-6);
  // The single-precision inverse has its own threshold: 1e-17 is below it, 1e-15 is not.
  EXPECT_EQ(DUOSCAN_Matrix3Inversef({1e-17f, 0, 0, 0, 1, 0, 0, 0, 1}), Matrix3<float>::Identity());
  EXPECT_FLOAT_EQ(DUOSCAN_Matrix3Inversef({1e-15f, 0, 0, 0, 1, 0, 0, 0, 1}).elements[0], 1e15f);
}

TEST(IntegerMath, GivesTheKnownValues) {
  EXPECT_EQ(Ransac_Rand(0), 38u);
  // The generator keeps no state of its own: passing the previous result back in yields the next
  // number.
  EXPECT_EQ(Ransac_Rand(38), 162u);
  for (uint32_t root : {1u, 2u, 3u, 255u, 32768u, 65535u}) {
    // The three arguments are the last value below a square, the square itself and the last value
    // below the next square. For 65535 the third is 4294967295, the largest 32-bit value, so the
    // root must be found without overflow.
    EXPECT_EQ(Math_ISqrt(root * root - 1), root - 1);
    EXPECT_EQ(Math_ISqrt(root * root), root);
    EXPECT_EQ(Math_ISqrt(root * root + 2 * root), root);
  }
}

}  // namespace
}  // namespace lumiset
