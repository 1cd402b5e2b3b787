/*
 * Decomposes random matrices of several shapes and verifies the result by its defining properties,
 * without a reference implementation: sorted non-negative values, orthonormal factors and a
 * product that rebuilds the input. The decomposition holds as many singular values as the matrix
 * has columns, also when there are fewer rows. Input that is not finite has no meaningful answer,
 * and there the call merely has to return.
 */
#include "linear_algebra/svd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/random.h"

namespace lumiset {
namespace {

// Random matrices, ever more of whose elements are 0, so that every rank comes up.
template <typename T, int kRows, int kCols>
void ExpectDecomposes() {
  const T tolerance = 200 * std::numeric_limits<T>::epsilon();
  // The seed depends on the shape alone, so a failure can be repeated.
  MultiplyWithCarry random(kRows * 100 + kCols);
  for (uint32_t zero_percent = 0; zero_percent <= 100; ++zero_percent) {
    std::array<T, size_t{kRows} * kCols> matrix;
    for (T& element : matrix) {
      // Values run from -1 to 1 in steps of 0.001. At 0 percent no element is forced to 0, and at
      // 100 percent the whole matrix is 0.
      element = random.Next() % 100 < zero_percent ? 0 : T(random.Next() % 2001) / 1000 - 1;
    }
    const auto svd = Svd_Compute<kRows, kCols>(matrix);

    // Ascending when read backwards means descending. With the smallest value not negative, none
    // of them is.
    ASSERT_TRUE(std::is_sorted(svd.s.rbegin(), svd.s.rend()));
    ASSERT_GE(svd.s.back(), 0);
    if (kRows < kCols) {
      // A wide matrix has a rank of at most its rows, so at least one value has to vanish.
      ASSERT_NEAR(svd.s.back(), 0, tolerance);
    }
    const auto rebuilt = Svd_Recompose(svd);
    for (size_t i = 0; i < matrix.size(); ++i) ASSERT_NEAR(rebuilt[i], matrix[i], tolerance);
    for (int a = 0; a < kCols; ++a) {
      for (int b = 0; b < kCols; ++b) {
        T u_dot = 0, v_dot = 0;
        for (int r = 0; r < kRows; ++r) u_dot += svd.u[r * kCols + a] * svd.u[r * kCols + b];
        for (int r = 0; r < kCols; ++r) v_dot += svd.v[r * kCols + a] * svd.v[r * kCols + b];
        ASSERT_NEAR(v_dot, a == b, tolerance);
        // In a wide case such as 8 by 9, nine columns of 8 elements cannot all be orthogonal, so U
        // is checked only otherwise. V is square and always checked.
        if (kRows >= kCols) {
          ASSERT_NEAR(u_dot, a == b, tolerance);
        }
      }
    }
  }
}

TEST(SvdTest, FactorsAreOrthogonalSortedAndRebuildTheMatrix) {
  ExpectDecomposes<double, 1, 1>();
  ExpectDecomposes<double, 3, 3>();
  ExpectDecomposes<double, 8, 9>();
  ExpectDecomposes<double, 2, 6>();
  ExpectDecomposes<double, 9, 4>();
  ExpectDecomposes<float, 3, 3>();
}

TEST(SvdTest, EndsOnInputThatIsNotFinite) {
  for (bool abandon : {false, true}) {
    const auto svd =
        Svd_Compute<2, 2>(std::array<double, 4>{1, NAN, 2, INFINITY}, {.abandon = abandon});
    EXPECT_FALSE(std::isfinite(svd.s[0] + svd.s[1]));
  }
}

}  // namespace
}  // namespace lumiset
