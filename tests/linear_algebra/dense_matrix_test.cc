/*
 * Solves dense linear systems by elimination with row exchanges, and inverts a homography. The
 * solver reports singular systems by its return value, whereas the inverse comes back as an
 * optional. Systems are written as flat element lists and built into square matrices, row by row.
 */
#include "linear_algebra/dense_matrix.h"

#include <gtest/gtest.h>

#include "linear_algebra/homography.h"

namespace lumiset {
namespace {

// The list must hold exactly side * side elements, because the copy runs to the end of the list.
DenseMatrix Square(int side, const DenseVector& elements) {
  DenseMatrix matrix(side, side);
  std::copy(elements.begin(), elements.end(), matrix.data());
  return matrix;
}

TEST(DenseMatrixTest, SolvesSystemsThatNeedRowExchanges) {
  const struct {
    DenseVector a, b, x;
  } cases[] = {
      {{2}, {4}, {2}},
      {{0, 2, 1, 0, 0, 3, 4, 1, 0}, {7, 9, 6}, {1, 2, 3}},
      {{2, 2e20, 1, 1}, {2e20, 2}, {1, 1}},  // the larger raw pivot would lose the first unknown
  };
  // In the last system the raw pivot 2 would win over 1, and elimination would round to an answer
  // of 0 and 1. Relative to the largest element in its row it is only 1e-20, so the second row has
  // to be the pivot.
  for (const auto& [a, b, expected] : cases) {
    DenseVector x;
    ASSERT_TRUE(DenseMatrix_Solve(Square(static_cast<int>(b.size()), a), b, x));
    for (size_t i = 0; i < b.size(); ++i) EXPECT_NEAR(x[i], expected[i], 1e-12);
  }
  DenseVector x;
  ASSERT_TRUE(DenseMatrix_Solve(DenseMatrix_Identity3(), {7, -8, 9}, x));
  EXPECT_EQ(x, (DenseVector{7, -8, 9}));
}

TEST(DenseMatrixTest, SingularSystemsLeaveTheRightHandSide) {
  // An empty first column, an empty row and two proportional rows. In each case the output ends up
  // holding the right-hand side unchanged, whatever elimination had begun.
  for (const DenseVector& a : {DenseVector{0, 1, 0, 2}, {1, 2, 0, 0}, {1, 2, 2, 4}}) {
    DenseVector x;
    EXPECT_FALSE(DenseMatrix_Solve(Square(2, a), {5, 6}, x));
    EXPECT_EQ(x, (DenseVector{5, 6}));
  }
}

TEST(Matrix3Test, InverseUndoesAHomography) {
  const Homography h = {1.1, 0.2, 5, -0.1, 0.9, -7, 1e-4, 2e-4, 1};
  const Position there = HomographyApply(h, {100, 50});
  // The numerator is 110 + 10 + 5 = 125 and the divisor 0.01 + 0.01 + 1 = 1.02.
  EXPECT_NEAR(there.x, 125 / 1.02, 1e-9);
  const Position back = HomographyApply(Inverse(h).value(), there);
  EXPECT_NEAR(back.x, 100, 1e-9);
  EXPECT_NEAR(back.y, 50, 1e-9);
  // A determinant of 1e-17 counts as singular although it is not 0.
  EXPECT_FALSE(Inverse(Homography{1, 0, 0, 0, 1, 0, 0, 0, 1e-17}));
}

}  // namespace
}  // namespace lumiset
