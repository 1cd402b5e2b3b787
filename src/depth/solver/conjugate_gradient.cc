/*
 * Runs preconditioned conjugate gradients on a start vector that it updates in place. Each step
 * needs one sparse product and a few dot products, and the dot products fix their order of
 * addition, so that rounding is the same for any vector width. The matrix must be symmetric, which
 * is assumed and not checked.
 */
#include "depth/solver/conjugate_gradient.h"

#include <cmath>

#include "base/simd.h"

namespace lumiset {
namespace {

// Summed as a fixed number of interleaved parts, so that every processor adds in the same order.
float Dot(const float* a, const float* b, int count) {
  // Part k sums the elements k, k + 32, k + 64 and so on, whether a vector holds 4 lanes or 16.
  // With 70 elements the vectors take the first 64, and the last 6 are added singly.
  constexpr int kParts = 32;
  const hn::CappedTag<float, kParts> d;
  constexpr int kLanes = hn::MaxLanes(d);
  hn::Vec<decltype(d)> sums[kParts / kLanes];
  for (auto& sum : sums) sum = hn::Zero(d);
  int i = 0;
  while (i + kParts <= count) {
    for (auto& sum : sums) {
      sum = hn::Add(sum, hn::Mul(hn::LoadU(d, a + i), hn::LoadU(d, b + i)));
      i += kLanes;
    }
  }

  float parts[kParts];
  for (int k = 0; k < kParts; k += kLanes) hn::StoreU(sums[k / kLanes], d, parts + k);
  float total = 0;
  for (float part : parts) total += part;
  for (; i < count; ++i) total += a[i] * b[i];
  return total;
}

}  // namespace

Status ConjugateGradient(ParallelEngine* pool, const SparseMatrix& matrix, const float* b,
                         const float* inverse_diagonal, int max_iterations, float tolerance,
                         float* x) {
  const int count = matrix.rows();
  const float b_norm = Dot(b, b, count);
  // With a zero right-hand side the threshold would be 0, which no squared norm can be below.
  if (b_norm == 0) {
    std::fill_n(x, count, 0.0f);
    return Status::kOk;
  }
  // Squared, because it is compared with squared norms: a tolerance of 1e-5 becomes a factor of
  // 1e-10.
  const float threshold = tolerance * tolerance * b_norm;

  PlaneBuffer<float> vectors;
  RETURN_IF_ERROR(vectors.Allocate(kProcessHeap, {count, 4}));
  float* residual = vectors.Row(0);
  float* scaled = vectors.Row(1);  // the residual through the preconditioner
  float* direction = vectors.Row(2);
  float* product = vectors.Row(3);

  RETURN_IF_ERROR(SparseMatVec_Parallel(pool, matrix, x, product));
  for (int i = 0; i < count; ++i) residual[i] = b[i] - product[i];
  if (Dot(residual, residual, count) < threshold) return Status::kOk;
  for (int i = 0; i < count; ++i) direction[i] = inverse_diagonal[i] * residual[i];
  float rho = Dot(residual, direction, count);

  for (int iteration = 0; iteration < max_iterations; ++iteration) {
    RETURN_IF_ERROR(SparseMatVec_Parallel(pool, matrix, direction, product));
    const float alpha = rho / Dot(direction, product, count);
    if (!std::isfinite(alpha)) break;  // a breakdown must not spoil what has been reached
    for (int i = 0; i < count; ++i) x[i] += alpha * direction[i];
    // The residual is carried along instead of computed afresh as b - matrix * x, which would cost
    // a second product in each step.
    for (int i = 0; i < count; ++i) {
      residual[i] -= alpha * product[i];
      scaled[i] = inverse_diagonal[i] * residual[i];
    }
    if (Dot(residual, residual, count) < threshold) break;

    // The old rho is needed once more: the ratio of new to old keeps the next direction conjugate
    // to the last one.
    const float previous_rho = std::exchange(rho, Dot(residual, scaled, count));
    const float beta = rho / previous_rho;
    for (int i = 0; i < count; ++i) direction[i] = scaled[i] + beta * direction[i];
  }
  return Status::kOk;
}

}  // namespace lumiset
