/*
 * Exercises a small float matrix library: heap matrices of any shape, fixed 3 by 3 matrices and
 * vectors, and an in-place singular value decomposition. Heap matrices come from a create call
 * that may return null and go through a release call that takes the pointer's address. The
 * fixed-size functions return their results by value and have no way to report failure, so a
 * matrix without a usable inverse yields the identity. Most inputs are small whole numbers, which
 * keeps the arithmetic exact and allows comparison without a tolerance.
 */
#include "linear_algebra/calib_matrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/buffer.h"
#include "support/checks.h"

namespace lumiset {
namespace {

using Mat = Matrix3<float>;

TEST(CalibMat, IsCreatedZeroAndMultipliesRowsByColumns) {
  CalibMatOwner a(CalibMat_Create(kProcessHeap, 2, 3)), b(CalibMat_Create(kProcessHeap, 3, 1)),
      c(CalibMat_Create(kProcessHeap, 2, 1));
  ASSERT_TRUE(a && b && c);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a->data[i], 0);
  for (int i = 0; i < 6; ++i) a->data[i] = static_cast<float>(i + 1);   // 1 2 3 / 4 5 6
  for (int i = 0; i < 3; ++i) b->data[i] = static_cast<float>(10 - i);  // 10 9 8
  CalibMat_Mul(*a, *b, *c);
  // Elements are stored row by row, so the first row 1 2 3 meets the column 10 9 8.
  EXPECT_EQ((*c)(0, 0), 10 + 18 + 24);
  EXPECT_EQ((*c)(1, 0), 40 + 45 + 48);

  CalibMat_Zero(a.get());
  CalibMat_Zero(nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a->data[i], 0);

  // A product over no columns is a sum of nothing.
  CalibMatOwner empty(CalibMat_Create(kProcessHeap, 2, 0)),
      none(CalibMat_Create(kProcessHeap, 0, 1));
  // The stale 7 shows that the product overwrites its destination even when there is nothing to
  // add up.
  c->data[0] = 7;
  CalibMat_Mul(*empty, *none, *c);
  EXPECT_EQ((*c)(0, 0), 0);
}

TEST(CalibMat, LeavesNothingBehindWhenEitherAllocationFails) {
  // Creation makes two allocations. When the second fails, the first must be given back, which the
  // count of live allocations verifies.
  for (int nth : {1, 2}) {
    const int64_t live = YorvatTest_LiveAllocations();
    YorvatTest_FailAllocation(nth);
    EXPECT_EQ(CalibMat_Create(kProcessHeap, 3, 4), nullptr);
    // Zero switches the failures off again, before anything else allocates.
    YorvatTest_FailAllocation(0);
    EXPECT_EQ(YorvatTest_LiveAllocations(), live);
  }
  CalibMat* matrix = CalibMat_Create(kProcessHeap, 3, 4);
  ASSERT_NE(matrix, nullptr);
  CalibMat_Release(&matrix);
  EXPECT_EQ(matrix, nullptr);
  // Release has set the pointer to null, and releasing null once more must do no harm.
  CalibMat_Release(&matrix);
}

// The determinant of this matrix is 2 * 12 + 1 = 25, far from the limit. Callers get the identity
// below the limit and cannot tell it from a genuine inverse.
TEST(CalibMat3, InvertsUnlessNearlySingular) {
  const Mat m = {2, 1, 0, 0, 3, 1, 1, 0, 4};
  const Mat product = CalibMat3_Mul(m, CalibMat3_Inverse(m));
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(product.elements[i], CalibMat3_Identity().elements[i], 1e-6f);
  }
  // A determinant of 1e-20.
  EXPECT_EQ(CalibMat3_Inverse({1e-10f, 0, 0, 0, 1e-10f, 0, 0, 0, 1}), CalibMat3_Identity());
  EXPECT_EQ(CalibMat3_Inverse(CalibMat3_Zero()), CalibMat3_Identity());
  EXPECT_EQ(CalibMat3_Transpose(m), (Mat{2, 0, 1, 1, 3, 0, 0, 1, 4}));
  EXPECT_EQ(CalibMat3_MulVector(m, {1, 2, 3}), (Vector3<float>{4, 9, 13}));
}

TEST(CalibVec3, CrossesNormalisesAndScales) {
  EXPECT_EQ(CalibVec3_Cross({1, 0, 0}, {0, 1, 0}), (Vector3<float>{0, 0, 1}));
  EXPECT_EQ(CalibVec3_Normalize({3, 0, 4}), (Vector3<float>{0.6f, 0, 0.8f}));
  // There is no guard for a vector of length 0: the division yields values that are not finite,
  // which callers have to expect.
  EXPECT_FALSE(std::isfinite(CalibVec3_Normalize({0, 0, 0})[0]));
  // The factor is applied first and the offset is then added to each element: -2 * 2 + 0.5 = -3.5.
  EXPECT_EQ(CalibVec3_ScaleAdd({1, -2, 3}, 2, 0.5f), (Vector3<float>{2.5f, -3.5f, 6.5f}));
}

TEST(CalibSvd, SortsTheValuesAndPermutesTheVectorsAlong) {
  Mat a = {1, 0, 0, 0, 3, 0, 0, 0, 2}, v;
  Vector3<float> w, work;
  // The decomposition replaces its input with the left vectors, so afterwards the matrix holds U.
  ASSERT_EQ(CalibSvd_Decompose(a.elements.data(), 3, 3, w.data(), v.elements.data(), work.data()),
            1);
  EXPECT_EQ(w, (Vector3<float>{3, 2, 1}));
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(std::abs(a.elements[i]), std::abs(v.elements[i]));
    // The values 3, 2, 1 sat in rows 1, 2 and 0, so the sorted columns have their ones at elements
    // 3, 7 and 2. Signs are free, hence the absolute values.
    EXPECT_EQ(std::abs(a.elements[i]), (i == 2 || i == 3 || i == 7) ? 1 : 0) << i;
  }
}

TEST(CalibSvd, RefusesAWideMatrixAndTakesAnEmptyOne) {
  std::array<float, 6> a = {1, 2, 3, 4, 5, 6}, v = {}, w = {}, work = {};
  const auto before = a;
  // Fewer rows than columns is refused with 0 before the input is touched. No columns at all
  // counts as success and writes nothing either.
  EXPECT_EQ(CalibSvd_Decompose(a.data(), 2, 3, w.data(), v.data(), work.data()), 0);
  EXPECT_EQ(a, before);
  EXPECT_EQ(CalibSvd_Decompose(a.data(), 2, 0, w.data(), v.data(), work.data()), 1);
  EXPECT_EQ(a, before);
}

}  // namespace
}  // namespace lumiset
