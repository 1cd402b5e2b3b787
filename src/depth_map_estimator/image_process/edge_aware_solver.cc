/*
 * Refines a map by solving one linear system over the vertices of a grid built from the guide,
 * instead of over pixels. Pixels are summed into their vertices, the grid's blur is turned into a
 * smoothness term, and the confidences are added as a diagonal that holds the solution to the
 * input. The solution is then read back through the same pixel-to-vertex table. The order matters,
 * as the blur matrix and the weighted sums are both changed in place on the way.
 */
#include "depth_map_estimator/image_process/edge_aware_solver.h"

#include <cmath>

#include "depth_map_estimator/image_process/solver/solver_grid.h"
#include "depth_map_estimator/image_process/solver/sparse_solve.h"

namespace lumiset {
namespace {

constexpr float kSmoothnessWeight = 16;
constexpr int kNormalisingRounds = 3;
constexpr float kLeastDivisor = 0.0001f;

// For each vertex, sums over its pixels.
struct Splat {
  Buffer<float> pixels;
  Buffer<float> confidence;
  Buffer<float> weighted_value;
};

Status SplatMap(MemContext context, const SolverGrid& grid, ConstPlane8 map,
                Plane<const float> confidence, Splat& splat) {
  for (Buffer<float>* sums : {&splat.pixels, &splat.confidence, &splat.weighted_value}) {
    RETURN_IF_ERROR(sums->AllocateZeroed(context, grid.blur.size));
  }
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      // Pixels that share a vertex get one common value in the end, so the sums are what the
      // solver needs to know of them.
      const int vertex = grid.vertex_of_pixel.At(x, y);
      splat.pixels[vertex] += 1;
      splat.confidence[vertex] += confidence.At(x, y);
      splat.weighted_value[vertex] += confidence.At(x, y) * static_cast<float>(map.At(x, y));
    }
  }
  return Status::kOk;
}

// Scales the blur so that each row and column sums to its vertex's pixel count, and subtracts it
// from those counts: a constant map then costs nothing.
Status TurnBlurIntoSmoothness(MemContext context, MsrMatrix& matrix, const Buffer<float>& pixels) {
  Buffer<float> scale, blurred;
  RETURN_IF_ERROR(scale.Allocate(context, matrix.size));
  RETURN_IF_ERROR(blurred.Allocate(context, matrix.size));
  std::fill(scale.begin(), scale.end(), 1.0f);
  for (int round = 0; round < kNormalisingRounds; ++round) {
    Msr_MulVec(blurred.data(), matrix, scale.data());
    // Settles where scale * blurred equals the pixel count; a few rounds approach that. For a
    // single vertex with a blur of 4 and one pixel, the scale becomes sqrt(1 * 1 / 4) = 0.5 and
    // stays there, and 0.5 * 4 * 0.5 = 1.
    for (int v = 0; v < matrix.size; ++v) scale[v] = std::sqrt(scale[v] * pixels[v] / blurred[v]);
  }
  for (int v = 0; v < matrix.size; ++v) {
    // The first `size` values are the diagonal, and the others are found through PlacesOf, with
    // their columns in `index`. The pixel counts stand on the diagonal, so the other entries are
    // just scaled and negated.
    matrix.values[v] = kSmoothnessWeight * (pixels[v] - scale[v] * matrix.values[v] * scale[v]);
    for (int at : matrix.PlacesOf(v)) {
      matrix.values[at] =
          -kSmoothnessWeight * scale[v] * matrix.values[at] * scale[matrix.index[at]];
    }
  }
  return Status::kOk;
}

// Dividing a row and its right side by the same number leaves the solution alone and evens out the
// rows for the iterative solver. The matrix is no longer symmetric afterwards, which the
// biconjugate method allows.
void DivideRowsByDiagonal(MsrMatrix& system, float* right_side) {
  for (int row = 0; row < system.size; ++row) {
    const float diagonal = system.values[row];
    // Written as a negation so that a NaN diagonal is skipped along with one near 0.
    if (!(std::abs(diagonal) > kLeastDivisor)) continue;
    system.values[row] = 1;
    right_side[row] /= diagonal;
    for (int at : system.PlacesOf(row)) system.values[at] /= diagonal;
  }
}

void Slice(const SolverGrid& grid, const float* solution, Plane8 map) {
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      const float value = solution[grid.vertex_of_pixel.At(x, y)];
      // The cast truncates, so 254.9 gives 254 and values between -1 and 0 give 0. Anything
      // outside, NaN included, leaves the pixel as it was.
      if (value > -1 && value < 256) map.At(x, y) = static_cast<uint8_t>(value);
    }
  }
}

}  // namespace

Status EdgeAwareSolver_Refine(MemContext context, Plane<const Pixel3> guide, Plane8 map,
                              Plane<const float> confidence) {
  if (map.Empty()) return Status::kOk;
  SolverGrid grid;
  Splat splat;
  RETURN_IF_ERROR(SolverGrid_Build(context, guide, grid));
  RETURN_IF_ERROR(SplatMap(context, grid, map, confidence, splat));
  RETURN_IF_ERROR(TurnBlurIntoSmoothness(context, grid.blur, splat.pixels));

  MsrMatrix fidelity, system;
  RETURN_IF_ERROR(Msr_Diagonal(context, splat.confidence.Span(), fidelity));
  RETURN_IF_ERROR(Msr_Add(context, grid.blur, fidelity, system));

  Buffer<float> solution;
  RETURN_IF_ERROR(solution.Allocate(context, system.size));
  for (int v = 0; v < system.size; ++v) {
    const float weight = splat.confidence[v];
    // The first guess is the mean weighted by confidence. It must be taken before
    // DivideRowsByDiagonal, which changes the weighted sums in place as the right side. A vertex
    // with next to no confidence starts at 0 and gets its value from its neighbours through the
    // smoothness term.
    solution[v] = weight > kLeastDivisor ? splat.weighted_value[v] / weight : 0;
  }
  float* right_side = splat.weighted_value.data();
  DivideRowsByDiagonal(system, right_side);
  bool converged = false;
  RETURN_IF_ERROR(
      Solver_BiConjugateGradient(context, solution.data(), system, right_side, converged));
  // Without convergence the map keeps its input values and the call still returns kOk.
  if (converged) Slice(grid, solution.data(), map);
  return Status::kOk;
}

}  // namespace lumiset
