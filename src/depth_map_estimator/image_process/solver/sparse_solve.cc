/*
 * Solves a sparse linear system by biconjugate gradients, starting from the caller's x and
 * updating it in place. Two residuals and two directions advance together, one pair through the
 * matrix and the other through its transpose, which is why symmetry is not needed.
 */
#include "depth_map_estimator/image_process/solver/sparse_solve.h"

#include <cmath>

namespace lumiset {
namespace {

constexpr int kMaxSteps = 16;
constexpr float kTolerance = 0.001f;

// out = a + factor b
void AddScaled(float* out, const float* a, float factor, const float* b, int count) {
  for (int i = 0; i < count; ++i) out[i] = a[i] + factor * b[i];
}

}  // namespace

float Vec_Dot(const float* a, const float* b, int count) {
  float sum = 0;
  for (int i = 0; i < count; ++i) sum = std::fma(a[i], b[i], sum);
  return sum;
}

Status Solver_BiConjugateGradient(MemContext context, float* x, const MsrMatrix& system,
                                  const float* b, bool& converged) {
  converged = false;
  const int n = system.size;
  PlaneBuffer<float> vectors;
  RETURN_IF_ERROR(vectors.Allocate(context, {n, 5}));
  float* residual = vectors.Row(0);
  float* dual_residual = vectors.Row(1);
  float* direction = vectors.Row(2);
  float* dual_direction = vectors.Row(3);
  float* product = vectors.Row(4);

  Msr_MulVec(product, system, x);
  AddScaled(residual, b, -1, product, n);
  for (float* copy : {dual_residual, direction, dual_direction}) std::copy_n(residual, n, copy);
  float rho = std::max(Vec_Dot(residual, residual, n), 1.0f);
  // Fixed by the starting residual: a squared length of 400 gives 0.4, and one below 1 gives
  // 0.001.
  const float tolerance = kTolerance * rho;

  for (int step = 0; step < kMaxSteps; ++step) {
    Msr_MulVec(product, system, direction);
    const float alpha = rho / Vec_Dot(dual_direction, product, n);
    // A vanishing denominator ends the search before x is touched by an infinite or undefined
    // step, with `converged` still false.
    if (!std::isfinite(alpha)) break;
    AddScaled(x, x, alpha, direction, n);
    AddScaled(residual, residual, -alpha, product, n);
    // Reuses `product`, so the residual must already have been updated from its former content.
    Msr_MulVecTransposed(product, system, dual_direction);
    AddScaled(dual_residual, dual_residual, -alpha, product, n);

    const float next_rho = Vec_Dot(residual, dual_residual, n);
    // The product of two different residuals can be negative, hence the magnitude.
    converged = std::abs(next_rho) < tolerance;
    if (converged) break;
    const float beta = next_rho / rho;
    rho = next_rho;
    AddScaled(direction, residual, beta, direction, n);
    AddScaled(dual_direction, dual_residual, beta, dual_direction, n);
  }
  return Status::kOk;
}

}  // namespace lumiset
