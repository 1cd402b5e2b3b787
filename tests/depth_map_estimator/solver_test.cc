/*
 * Checks the sparse matrix routines, the grid built from a guide image and the edge-aware
 * refinement that carries a map's edge to the guide's. Sparse results are expanded by Dense and
 * compared with plain OpenCV algebra. The grid tests rebuild the expected link between two pixels
 * from their cells and colour levels, and the last test runs the refinement as a whole.
 */
#include <opencv2/core.hpp>

#include "depth_map_estimator/image_process/edge_aware_solver.h"
#include "depth_map_estimator/image_process/solver/solver_grid.h"
#include "depth_map_estimator/image_process/solver/sparse_solve.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

cv::Mat1f Dense(const MsrMatrix& matrix) {
  cv::Mat1f dense = cv::Mat1f::zeros(matrix.size, matrix.size);
  for (int row = 0; row < matrix.size; ++row) {
    dense(row, row) = matrix.values[row];
    // The first size values are the diagonal; the other entries of a row are found through
    // PlacesOf, with their column in index. The exchange returns what the cell held before, so a
    // column stored twice shows up as a nonzero old value.
    for (int at : matrix.PlacesOf(row)) {
      EXPECT_EQ(std::exchange(dense(row, matrix.index[at]), matrix.values[at]), 0)
          << "listed twice";
    }
  }
  return dense;
}

// Not symmetric, with a heavy diagonal.
MsrMatrix SomeMatrix(int stride) {
  constexpr int kSide = 7;
  std::vector<MsrEntry> entries;
  // Entries come in descending order and some share a place, which must add up. With stride 2, i =
  // 6 puts both -2 and 3 at (5, 6), and i = 0 puts -2 on the diagonal, leaving 7 there.
  for (int i = kSide - 1; i >= 0; --i) {
    entries.insert(entries.end(),
                   {{i, i, 9}, {i * stride % kSide, i, -2}, {i, (i + 1) % kSide, 3}});
  }
  MsrMatrix matrix;
  EXPECT_OK(Msr_FromEntries(kProcessHeap, entries, kSide, matrix));
  return matrix;
}

TEST(SparseMatrix, AgreesWithDenseAlgebra) {
  MsrMatrix operands[] = {SomeMatrix(2), SomeMatrix(3)};
  const cv::Mat1f a = Dense(operands[0]), b = Dense(operands[1]);
  // Seven rounds of 9 - 2 + 3 make 70, so no shared entry was lost.
  EXPECT_EQ(cv::sum(a)[0], 70);
  MsrMatrix out;
  ASSERT_OK(Msr_Add(kProcessHeap, operands[0], operands[1], out));
  EXPECT_EQ(cv::norm(Dense(out), a + b), 0);
  ASSERT_OK(Msr_Multiply(kProcessHeap, operands[0], operands[1], out));
  Msr_Scale(out, 0.5f);
  EXPECT_EQ(cv::norm(Dense(out), a * b * 0.5), 0);
  ASSERT_OK(Msr_Blur(kProcessHeap, operands, out));
  // The added 4 is twice the number of operands, just as the 10 in the grid test is twice its five
  // axes: x, y and three channels.
  EXPECT_EQ(cv::norm(Dense(out), a + b + 4 * cv::Mat1f::eye(7, 7)), 0);
  ASSERT_OK(Msr_Subtract(kProcessHeap, operands[0], operands[0], out));
  // index[size] is the end of the last row. Off-diagonal entries start at size + 1 = 8, so 8 means
  // that none are stored.
  EXPECT_EQ(out.index[7], 8) << "entries that cancel are dropped";

  const cv::Mat1f x = (cv::Mat1f(7, 1) << 5, -3, 8, 1, 0, 4, -6), right_side = a * x;
  cv::Mat1f y(7, 1);
  Msr_MulVecTransposed(y[0], operands[0], x[0]);
  EXPECT_EQ(cv::norm(y, a.t() * x), 0);
  // Clears the transposed product, so that no leftover can pass for a solution.
  y = 0;
  bool converged = false;
  ASSERT_OK(Solver_BiConjugateGradient(kProcessHeap, y[0], operands[0], right_side[0], converged));
  EXPECT_TRUE(converged);
  EXPECT_LT(cv::norm(y, x), 0.1 * cv::norm(x));
}

TEST(SolverGrid, LinksTheVerticesThatLieNear) {
  // Levels at both ends of each channel, where a step must not carry into the next channel.
  const auto noise = TestPlane<Pixel3>::Noise({33, 17}, 1);
  const auto guide = TestPlane<Pixel3>::Of(noise.size(), [&](int x, int y) {
    Pixel3 pixel = noise.At(x, y);
    // Gives values 0 to 15 and 240 to 255: 20 becomes 4, and 5 becomes -11, stored as 245. Divided
    // by 8 these are levels 0, 1, 30 and 31.
    for (uint8_t& value : pixel.channel) value = static_cast<uint8_t>(value % 32 - 16);
    return pixel;
  });
  for (int cell : {5, 15}) {
    SolverGrid grid;
    ASSERT_OK((cell == 5 ? SolverGrid_Build : SolverGrid_BuildWeighted)(kProcessHeap, guide, grid));
    const cv::Mat1f blur = Dense(grid.blur);
    for (int i = 0; i < 33 * 17; i += 3) {
      for (int j = 0; j < 33 * 17; ++j) {
        const Point p = {i % 33, i / 33}, q = {j % 33, j / 33};
        const int apart = std::abs(p.x / cell - q.x / cell) + std::abs(p.y / cell - q.y / cell);
        int steps = apart;
        for (int c = 0; c < 3; ++c) {
          steps += std::abs(guide.At(p.x, p.y).channel[c] / 8 - guide.At(q.x, q.y).channel[c] / 8);
        }
        // The plain grid links vertices one step apart in a single axis. The weighted one allows
        // up to three steps, at most one of them in space, and halves the weight with each: 1,
        // 0.5, 0.25.
        const bool linked = apart <= 1 && steps <= (cell == 5 ? 1 : 3);
        ASSERT_EQ(blur(grid.vertex_of_pixel.At(p.x, p.y), grid.vertex_of_pixel.At(q.x, q.y)),
                  steps == 0 ? 10
                  : linked   ? 2.0f / (1 << steps)
                             : 0);
      }
    }
  }
}

TEST(SolverGrid, DoublesItsCellsForLargeImages) {
  SolverGrid grid;
  ASSERT_OK(SolverGrid_Build(kProcessHeap, TestPlane<Pixel3>({360, 270}), grid));
  // One vertex per cell: 360 / 5 by 270 / 5. One more column doubles the cell to 10, and the
  // partly filled last column still counts, giving 37 by 27.
  EXPECT_EQ(grid.blur.size, 72 * 54);
  ASSERT_OK(SolverGrid_Build(kProcessHeap, TestPlane<Pixel3>({361, 270}), grid));
  EXPECT_EQ(grid.blur.size, 37 * 27);
}

TEST(EdgeAwareSolver, MovesADoubtfulEdgeToTheGuides) {
  const Size size = {61, 40};
  const auto guide = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return x < 23 ? Pixel3{{200, 90, 90}} : Pixel3{{40, 90, 160}};
  });
  const auto map = TestPlane8::Of(size, [](int x, int) { return x < 31 ? 60 : 180; });
  const auto before = TestPlane8::CopyOf(map);
  // With no confidence anywhere there is nothing to solve from, and the map must come back
  // unchanged.
  const auto none = TestPlane<float>::Of(size, [](int, int) { return 0; });
  ASSERT_OK(EdgeAwareSolver_Refine(kProcessHeap, guide, map, none));
  EXPECT_TRUE(SamePlanes(map, before));

  // The doubtful columns 20 to 34 hold both the guide's edge at 23 and the map's at 31. Only the
  // guide can settle where the step belongs, while the sure columns on either side fix the two
  // levels.
  const auto confidence =
      TestPlane<float>::Of(size, [](int x, int) { return x >= 20 && x < 35 ? 0.001 : 0.999; });
  ExpectSurvivesOutOfMemory(
      [&] { return EdgeAwareSolver_Refine(kProcessHeap, guide, map, confidence); });
  for (int x = 0; x < size.width; ++x) EXPECT_NEAR(map.At(x, 20), x < 23 ? 60 : 180, 8) << x;
}

}  // namespace
}  // namespace lumiset
