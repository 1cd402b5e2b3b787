#include <gtest/gtest.h>

#include <vector>

#include "linear_algebra/duoscan_matrix.h"
#include "linear_algebra/integer_math.h"
#include "linear_algebra/mat3f.h"

namespace lumiset {
namespace {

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
  ASSERT_TRUE(DUOSCAN_qnrGetTranspose(a, transposed));
  ASSERT_TRUE(DUOSCAN_qnrSwapCols(transposed, 0, 1));
  ASSERT_TRUE(DUOSCAN_qnrMatMul(a, transposed, square));
  ASSERT_TRUE(DUOSCAN_qnrSwapRows(square, 0, 1));
  DenseVector product(2);
  ASSERT_TRUE(DUOSCAN_qnrMatMulVector(a, {1, 0, -2}, product));
  EXPECT_EQ(product, (DenseVector{-5, -8}));
  ASSERT_TRUE(DUOSCAN_qnrMatDotMul(a, a, squares));
  ASSERT_TRUE(DUOSCAN_qnrMatSub(squares, a, squares));
  EXPECT_EQ(ValuesOf(squares), (DenseVector{0, 2, 6, 12, 20, 30}));

  EXPECT_FALSE(DUOSCAN_qnrMatMul(a, a, square));
  EXPECT_FALSE(DUOSCAN_qnrMatAdd(a, a, square));
  EXPECT_FALSE(DUOSCAN_qnrGetTranspose(a, square));
  EXPECT_FALSE(DUOSCAN_qnrSwapRows(square, 0, 2));
  EXPECT_FALSE(DUOSCAN_qnrSwapCols(square, -1, 0));
  EXPECT_EQ(ValuesOf(square), (DenseVector{77, 32, 32, 14}));
}

TEST(DuoscanMatrix, InvertsOrFallsBack) {
  const Matrix3<float> m = {2, 1, -1, 0.5f, 3, 2, -4, 1, 5};
  ExpectNear(Mat3f_Inverse(m) * m, Matrix3<float>::Identity(), 1e-6);
  EXPECT_EQ(Mat3f_MulVector(m, {1, 2, 3}), (Vector3<float>{1, 12.5f, 13}));
  EXPECT_EQ(Mat3f_Inverse({1e-17f, 0, 0, 0, 1, 0, 0, 0, 1}), Matrix3<float>::Identity());

  const Matrix3<double> rank_two = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  EXPECT_EQ(DUOSCAN_Matrix3Inverse(rank_two), Matrix3<double>::Identity());
  ExpectNear(DUOSCAN_Matrix3PseudoInverse(rank_two) * 36, {-23, -6, 11, -2, 0, 2, 19, 6, -7}, 1e-9);
  EXPECT_EQ(DUOSCAN_Matrix3PseudoInverse({}), Matrix3<double>{});
}

TEST(IntegerMath, GivesTheKnownValues) {
  EXPECT_EQ(Ransac_Rand(0), 38u);
  EXPECT_EQ(Ransac_Rand(38), 162u);
  for (uint32_t root : {1u, 2u, 3u, 255u, 32768u, 65535u}) {
    EXPECT_EQ(Math_ISqrt(root * root - 1), root - 1);
    EXPECT_EQ(Math_ISqrt(root * root), root);
    EXPECT_EQ(Math_ISqrt(root * root + 2 * root), root);
  }
}

}  // namespace
}  // namespace lumiset
