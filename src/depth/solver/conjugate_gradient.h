// Solving a symmetric sparse system by conjugate gradients with a diagonal preconditioner.
#pragma once

#include "depth/solver/sparse_matrix.h"

namespace lumiset {

// Improves `x`, the start vector, until |b - matrix * x| < tolerance * |b| or the iterations are
// spent. The three vectors have an element for each row. The result does not depend on the pool.
Status ConjugateGradient(ParallelEngine* pool, const SparseMatrix& matrix, const float* b,
                         const float* inverse_diagonal, int max_iterations, float tolerance,
                         float* x);

}  // namespace lumiset
