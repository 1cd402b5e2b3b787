/*
 * Checks a bilateral grid and the solver built on it against slow, plain versions of both. Guide
 * makes noisy luma and chroma, PlainGrid sorts their pixels into vertices through a map of keys,
 * and PlainSolution turns that grid into a dense linear system for OpenCV. Problem joins a guide
 * to a target and confidences, so that one Problem can feed both sides of a comparison. The 24, 12
 * and 32 in its Solve must match the values given to the plain versions, or the two sides describe
 * different systems.
 */
#include <opencv2/core.hpp>

#include <cmath>
#include <map>
#include <set>

#include "depth/solver/bilateral_grid.h"
#include "depth/solver/bilateral_solver.h"
#include "fixtures.h"

namespace lumiset {
namespace {

// Noise over `span` values, up from 0 on the left and down from 255 on the right.
struct Guide {
  Guide(Size size, Size chroma_size, int luma_span, int chroma_span)
      : luma(TestPlane8::Noise(size, 1)), chroma(TestPlane<ChromaPair>::Noise(chroma_size, 2)) {
    Confine(luma, luma_span);
    Confine(AsBytes(chroma), chroma_span);
  }

  // XOR with 255 gives 255 minus the value, so a span of 50 leaves 0 to 49 on the left and 206 to
  // 255 on the right. At a luma step of 12 those are bins 0 to 4 and 17 to 21, so no link joins
  // the halves.
  static void Confine(Plane8 plane, int span) {
    for (int y : plane.Rows()) {
      for (int x = 0; x < plane.width; ++x) {
        plane.At(x, y) = (plane.At(x, y) % span) ^ (x < plane.width / 2 ? 0 : 255);
      }
    }
  }

  TestPlane8 luma;
  TestPlane<ChromaPair> chroma;
};

struct PlainGrid {
  PlainGrid(const Guide& guide, int block, int luma_step, int chroma_step)
      : vertex_of(guide.luma.size()) {
    const int scale = guide.chroma.size() == guide.luma.size() ? 1 : 2;
    std::map<std::array<int, 5>, int> numbers;
    for (int top = 0; top < vertex_of.height; top += block) {
      for (int left = 0; left < vertex_of.width; left += block) {
        for (int y = top; y < std::min(top + block, vertex_of.height); ++y) {
          for (int x = left; x < std::min(left + block, vertex_of.width); ++x) {
            // Halved chroma can end before the luma does: with 53 x 21 luma and 26 x 10 chroma,
            // pixel (52, 20) asks for (26, 10) and gets (25, 9).
            const ChromaPair pair =
                guide.chroma.ClampedRow(y / scale)[std::min(x / scale, guide.chroma.width - 1)];
            const std::array key = {x / block, y / block, guide.luma.At(x, y) / luma_step,
                                    pair.first / chroma_step, pair.second / chroma_step};
            // A key seen before keeps its number and a new one takes the count so far, so vertices
            // are numbered by first appearance. The walk block by block is thus part of the
            // expected result.
            vertex_of.At(x, y) = numbers.emplace(key, numbers.size()).first->second;
          }
        }
      }
    }
    links.resize(numbers.size());
    for (const auto& [key, vertex] : numbers) {
      for (int axis = 0; axis < 5; ++axis) {
        // Step 0 finds the vertex itself, so each set holds its own vertex and at most ten
        // neighbours, in ascending order.
        for (int step : {-1, 0, 1}) {
          std::array<int, 5> other = key;
          other[axis] += step;
          if (numbers.contains(other)) links[vertex].insert(numbers[other]);
        }
      }
    }
  }

  TestPlane<int32_t> vertex_of;
  std::vector<std::set<int>> links;
};

TEST(BilateralGrid, HasThePlainVerticesAndLinks) {
  const PoolOwner pool = MakePool();
  const struct {
    Size size, chroma_size;
    // The plain grid is built with settled_step, so a match shows that a requested chroma step of
    // 4 can end at 2, and one of 7 at 5.
    int spatial_size, luma_step, chroma_step, settled_step;
  } cases[] = {{{100, 76}, {50, 38}, 24, 12, 4, 2},
               {{53, 21}, {26, 10}, 24, 12, 3, 3},
               {{31, 40}, {31, 40}, 9, 15, 7, 5},  // steps that divide 255
               {{2, 2}, {1, 1}, 24, 12, 4, 2}};
  for (const auto& c : cases) {
    const Guide guide(c.size, c.chroma_size, 50, 9);
    const PlainGrid plain(guide, c.spatial_size & ~1, c.luma_step, c.settled_step);
    for (ParallelEngine* threads : {pool.get(), static_cast<ParallelEngine*>(nullptr)}) {
      BilateralGrid grid;
      ASSERT_OK(BilateralGrid_Init(threads, guide.luma, guide.chroma, c.spatial_size, c.luma_step,
                                   c.chroma_step, grid));
      ASSERT_TRUE(SamePlanes(grid.vertex_of, plain.vertex_of));
      ASSERT_EQ(grid.VertexCount(), std::ssize(plain.links));
      for (int v = 0; v < grid.VertexCount(); ++v) {
        const auto links = grid.links.Columns(v);
        ASSERT_TRUE(
            std::equal(links.begin(), links.end(), plain.links[v].begin(), plain.links[v].end()));
      }
    }
  }
}

TEST(BilateralGrid, CoarsensTheChromaOfABusyPicture) {
  // Nearly every pixel of full noise is a vertex of its own.
  for (const auto& [height, step] : {std::pair{150, 4}, {300, 8}, {400, 12}}) {
    const Guide guide({400, height}, {400, height}, 256, 256);
    BilateralGrid grid;
    ASSERT_OK(BilateralGrid_Init(nullptr, guide.luma, guide.chroma, 24, 12, 4, grid));
    EXPECT_EQ(grid.chroma_step, step);
  }
}

// The same system, dense and in double precision.
cv::Mat1d PlainSolution(const PlainGrid& grid, ConstPlane8 target, ConstWeightPlane confidence,
                        double lambda) {
  const int count = static_cast<int>(grid.links.size());
  cv::Mat1d blur(count, count, 0.0), m(count, 1, 0.0), c(count, 1, 0.0), z(count, 1, 0.0);
  for (int v = 0; v < count; ++v) {
    for (int u : grid.links[v]) blur(v, u) = u == v ? 10 : 1;
  }
  for (int y : target.Rows()) {
    for (int x = 0; x < target.width; ++x) {
      const int v = grid.vertex_of.At(x, y);
      m(v) += 1;
      c(v) += confidence.At(x, y);
      z(v) += confidence.At(x, y) * target.At(x, y);
    }
  }
  cv::Mat1d n(count, 1, 1.0), solution;
  // Seeks an n for which n times (blur * n) equals m, element by element. The rows of the
  // smoothness then add up to about zero, so that a constant solution costs nothing and only the
  // confidences fix its level.
  for (int i = 0; i < 10; ++i) cv::sqrt(cv::Mat(n.mul(m)) / cv::Mat(blur * n), n);
  const cv::Mat smoothness = cv::Mat::diag(m) - blur.mul(n * n.t());
  cv::solve(16384 * lambda * smoothness + cv::Mat::diag(c), z, solution);
  return solution;
}

struct Problem {
  Problem(Size size, int luma_span, int chroma_span)
      : guide(size, size.Halved(), luma_span, chroma_span),
        target(TestPlane8::Of(size, [&](int x, int y) { return 40 + (2 * y + x * x % 23) % 200; })),
        confidence(TestPlane<int32_t>::Of(
            size, [](int x, int y) { return (x / 9 + y / 7) % 3 ? kConfidentWeight : 1; })) {}

  // Run works in place, so the target is copied into the map first. Create reports failure only by
  // null, which is passed on here as lack of memory because the guides fit each other.
  Status Solve(ParallelEngine* pool, Plane8 map) const {
    const BilateralSolverOwner solver(
        BilateralSolver_Create(pool, guide.luma, guide.chroma, 24, 12, 4, 32));
    if (!solver) return Status::kOutOfMemory;
    CopyPlane<uint8_t>(target, map);
    return BilateralSolver_Run(pool, solver.get(), confidence, map);
  }

  Guide guide;
  TestPlane8 target;
  TestPlane<int32_t> confidence;
};

TEST(BilateralSolver, AgreesWithADenseSolution) {
  const Problem problem({70, 90}, 30, 4);
  TestPlane8 map(problem.target.size());
  ASSERT_OK(problem.Solve(nullptr, map));
  const PlainGrid grid(problem.guide, 24, 12, 2);
  const cv::Mat1d solution = PlainSolution(grid, problem.target, problem.confidence, 32);
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {  // truncated
      // A solution of 100.9 is stored as 100, and 100.5 lies 0.4 from it. Adding the half keeps
      // the truncation error within 0.5 and leaves 0.05 for the solver's own.
      ASSERT_NEAR(map.At(x, y) + 0.5, solution(grid.vertex_of.At(x, y)), 0.55) << x << ", " << y;
    }
  }
}

TEST(BilateralSolver, GivesTheSameMapOnAPool) {
  const Problem problem({200, 110}, 100, 10);  // enough entries for pooled products
  TestPlane8 alone(problem.target.size()), pooled(problem.target.size());
  ASSERT_OK(problem.Solve(nullptr, alone));
  ASSERT_OK(problem.Solve(MakePool().get(), pooled));
  EXPECT_TRUE(SamePlanes(pooled, alone));
}

TEST(BilateralSolver, KeepsTheEndsOfTheScale) {
  // Without confidence, rounding errors in the system push the solution beyond 255.
  Problem problem({70, 90}, 30, 10);
  FillPlane(problem.confidence, 1);
  TestPlane8 map(problem.target.size());
  for (int value : {0, 255}) {
    FillPlane(problem.target, value);
    ASSERT_OK(problem.Solve(nullptr, map));
    // A 256 that wrapped to 0 in its byte would be 255 off, so the limit of 30 catches overflow at
    // either end.
    const auto near_value = [&](int found) { return std::abs(found - value) < 30; };
    EXPECT_EQ(ShareIn(map, Rect::Of(map.size()), near_value), 1);
  }
}

TEST(BilateralSolver, ReportsItsFailures) {
  const Problem problem({30, 26}, 30, 4);
  TestPlane8 map(problem.target.size());
  ExpectSurvivesOutOfMemory([&] { return problem.Solve(nullptr, map); });
  EXPECT_EQ(BilateralSolver_Run(nullptr, nullptr, problem.confidence, map), Status::kFailure);
  const ConstChromaPlane too_small = problem.guide.chroma.CropRows({0, 5});
  EXPECT_EQ(BilateralSolver_Create(nullptr, problem.guide.luma, too_small, 24, 12, 4, 32), nullptr);
}

}  // namespace
}  // namespace lumiset
