/*
 * Smooths a map by solving for one level per grid vertex instead of one per pixel. Creation turns
 * the guide into a grid and derives the counts and normalisers of the smoothness term, which later
 * runs only read. A run sums the map and its confidences per vertex, joins them with the
 * smoothness term in a sparse system, improves the vertex means by conjugate gradients, and hands
 * each vertex's level back to its pixels. The blur matrix and the system share the grid's pattern
 * of links.
 */
#include "depth/solver/bilateral_solver.h"

#include <cmath>
#include <new>

#include "base/saturate.h"
#include "depth/solver/bilateral_grid.h"
#include "depth/solver/conjugate_gradient.h"
#include "parallel/bands.h"

namespace lumiset {

// The smoothness term is diag(m) - diag(n) * B * diag(n), where B blurs along the grid's links.
struct BilateralSolver {
  BilateralGrid grid;
  float lambda = 0;
  Buffer<float> pixel_counts;  // m
  Buffer<float> normalisers;   // n, which makes each row of that term sum to about 0
};

namespace {

constexpr int kBands = 4;
// There is no test for convergence, so the row sums come only as near to 0 as this many steps
// bring them.
constexpr int kNormalisingIterations = 10;
constexpr int kMaxIterations = 250;
constexpr float kTolerance = 1e-5f;

// An entry of B: a vertex weighs as much as all the ten neighbours that it can have.
float BlurWeight(int row, int column) { return row == column ? 10.0f : 1.0f; }

// Bands of whole block rows share no vertex.
Bands BlockBands(ParallelEngine* pool, const BilateralGrid& grid) {
  return BandsFor(pool, kBands, grid.vertex_of.height, grid.block_size);
}

Status CountPixels(ParallelEngine* pool, const BilateralGrid& grid, Buffer<float>& counts) {
  RETURN_IF_ERROR(counts.AllocateZeroed(kProcessHeap, grid.VertexCount()));
  // The bands add to the counts without a lock, which works only because no vertex has pixels in
  // two of them.
  return ForEachBand(pool, BlockBands(pool, grid), [&](RowRange rows) {
    for (int y : rows) {
      for (int32_t vertex : std::span(grid.vertex_of.Row(y), grid.vertex_of.width)) {
        counts[vertex] += 1;
      }
    }
  });
}

// Finds n such that n * (B * n) = m, element by element. A vertex of 40 pixels that is linked only
// to itself goes from n = 1 to sqrt(1 * 40 / 10) = 2 and stays there, as 2 * 10 * 2 = 40.
Status BilateralSolver_Bistochastize(ParallelEngine* pool, BilateralSolver& solver,
                                     int iterations) {
  const SparsePattern& links = solver.grid.links;
  const int count = links.Rows();
  SparseMatrix blur;
  Buffer<float> blurred;
  RETURN_IF_ERROR(CountPixels(pool, solver.grid, solver.pixel_counts));
  RETURN_IF_ERROR(solver.normalisers.Allocate(kProcessHeap, count));
  RETURN_IF_ERROR(blurred.Allocate(kProcessHeap, count));
  RETURN_IF_ERROR(blur.Build(pool, links, [&links](int row, float* values) {
    for (int column : links.Columns(row)) *values++ = BlurWeight(row, column);
  }));

  const float* m = solver.pixel_counts.data();
  float* n = solver.normalisers.data();
  std::fill_n(n, count, 1.0f);
  for (int iteration = 0; iteration < iterations; ++iteration) {
    RETURN_IF_ERROR(SparseMatVec_Parallel(nullptr, blur, n, blurred.data()));
    // The root is the geometric mean of n and m / blurred. Stepping straight to m / blurred could
    // swing for ever, in the example of 40 pixels between 1 and 4.
    for (int i = 0; i < count; ++i) n[i] = std::sqrt(n[i] * m[i] / blurred[i]);
  }
  return Status::kOk;
}

// The data term: sums over the pixels of each vertex.
struct Splat {
  Buffer<int64_t> confidence;
  Buffer<float> weighted_target;
};

Status SplatTarget(ParallelEngine* pool, const BilateralGrid& grid, ConstPlane8 target,
                   ConstWeightPlane confidence, Splat& splat) {
  RETURN_IF_ERROR(splat.confidence.AllocateZeroed(kProcessHeap, grid.VertexCount()));
  RETURN_IF_ERROR(splat.weighted_target.AllocateZeroed(kProcessHeap, grid.VertexCount()));
  return ForEachBand(pool, BlockBands(pool, grid), [&](RowRange rows) {
    for (int y : rows) {
      const int32_t* vertices = grid.vertex_of.Row(y);
      const int32_t* weights = confidence.Row(y);
      const uint8_t* values = target.Row(y);
      for (int x = 0; x < target.width; ++x) {
        splat.confidence[vertices[x]] += weights[x];
        // The product is taken in 64 bits, as a weight times 255 may exceed 32. Each vertex gets
        // its pixels from one band in row order, so the rounding of its float sum does not depend
        // on the threads.
        splat.weighted_target[vertices[x]] += static_cast<float>(int64_t{weights[x]} * values[x]);
      }
    }
  });
}

// An entry of the system: the smoothness term, on the scale of the confidences, plus the data term.
float SystemEntry(const BilateralSolver& solver, const Splat& splat, int row, int column) {
  const float scale = kConfidentWeight * solver.lambda;
  // Two linked vertices of 11 pixels each have n = 1, so their unscaled smoothness rows are (11 -
  // 10, -1) and (-1, 11 - 10): equal levels cost nothing. Swapping row and column gives the same
  // value, as conjugate gradients need.
  const float blur = solver.normalisers[row] * BlurWeight(row, column) * solver.normalisers[column];
  if (row != column) return scale * -blur;
  return scale * (solver.pixel_counts[row] - blur) + static_cast<float>(splat.confidence[row]);
}

Status Slice(ParallelEngine* pool, const BilateralGrid& grid, const float* solution, Plane8 map) {
  Buffer<uint8_t> levels;
  RETURN_IF_ERROR(levels.Allocate(kProcessHeap, grid.VertexCount()));
  // Clamping once per vertex leaves a table lookup for each pixel. The table is only read below,
  // so these bands need not follow block rows.
  for (int i = 0; i < grid.VertexCount(); ++i) levels[i] = ClampToByte(solution[i]);
  return ForEachBand(pool, kBands, map.height, [&](RowRange rows) {
    const uint8_t* level_of = levels.data();
    const int width = map.width;
    for (int y : rows) {
      const int32_t* vertices = grid.vertex_of.Row(y);
      uint8_t* out = map.Row(y);
      for (int x = 0; x < width; ++x) out[x] = level_of[vertices[x]];
    }
  });
}

Status BilateralSolver_Solve(ParallelEngine* pool, const BilateralSolver& solver,
                             ConstPlane8 target, ConstWeightPlane confidence, Plane8 output) {
  const BilateralGrid& grid = solver.grid;
  Splat splat;
  RETURN_IF_ERROR(SplatTarget(pool, grid, target, confidence, splat));

  SparseMatrix system;
  RETURN_IF_ERROR(system.Build(pool, grid.links, [&solver, &splat](int row, float* values) {
    for (int column : solver.grid.links.Columns(row)) {
      *values++ = SystemEntry(solver, splat, row, column);
    }
  }));

  Buffer<float> solution, inverse_diagonal;
  RETURN_IF_ERROR(solution.Allocate(kProcessHeap, grid.VertexCount()));
  RETURN_IF_ERROR(inverse_diagonal.Allocate(kProcessHeap, grid.VertexCount()));
  for (int i = 0; i < grid.VertexCount(); ++i) {
    // The weighted mean would be the solution without the smoothness term, hence a near start. The
    // divisor is above 0 as long as each vertex has a pixel and each confidence is at least 1.
    solution[i] = splat.weighted_target[i] / static_cast<float>(splat.confidence[i]);
    inverse_diagonal[i] = 1 / SystemEntry(solver, splat, i, i);
  }
  RETURN_IF_ERROR(ConjugateGradient(pool, system, splat.weighted_target.data(),
                                    inverse_diagonal.data(), kMaxIterations, kTolerance,
                                    solution.data()));
  return Slice(pool, grid, solution.data(), output);
}

}  // namespace

BilateralSolver* BilateralSolver_Create(ParallelEngine* pool, ConstPlane8 luma,
                                        ConstChromaPlane chroma, int spatial_size, int luma_step,
                                        int chroma_step, float lambda) {
  BilateralSolverOwner solver(new (std::nothrow) BilateralSolver);
  if (!solver) return nullptr;
  solver->lambda = lambda;
  // Exceptions end here as a status, since the caller is promised none. On failure the owner
  // deletes the partly built solver; on success release() passes it to the caller.
  const Status status = CatchExceptions([&] {
    RETURN_IF_ERROR(
        BilateralGrid_Init(pool, luma, chroma, spatial_size, luma_step, chroma_step, solver->grid));
    return BilateralSolver_Bistochastize(pool, *solver, kNormalisingIterations);
  });
  return status == Status::kOk ? solver.release() : nullptr;
}

void BilateralSolver_Destroy(BilateralSolver* solver) { delete solver; }

Status BilateralSolver_Run(ParallelEngine* pool, const BilateralSolver* solver,
                           ConstWeightPlane confidence, Plane8 map) {
  if (!solver) return Status::kFailure;
  const Size size = solver->grid.vertex_of.size();
  if (map.size() != size || confidence.size() != size) return Status::kInvalidArgument;
  // The map can be both target and output because the splat has read all of it before Slice writes
  // the first pixel.
  return BilateralSolver_Solve(pool, *solver, map, confidence, map);
}

}  // namespace lumiset
