// The iterative solution of a sparse system that need not be symmetric.
#pragma once

#include "depth_map_estimator/image_process/solver/sparse_matrix.h"

namespace lumiset {

float Vec_Dot(const float* a, const float* b, int count);

// Improves `x` toward the solution of `system` x = b, for at most 16 steps. It has `converged` when
// the squared residual is down to a thousandth of the first (or of 1); otherwise `x` is of no use.
Status Solver_BiConjugateGradient(MemContext context, float* x, const MsrMatrix& system,
                                  const float* b, bool& converged);

}  // namespace lumiset
