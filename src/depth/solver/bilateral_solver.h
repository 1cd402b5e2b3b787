// Edge-aware smoothing of a map by weighted least squares on a bilateral grid.
#pragma once

#include "base/buffer.h"
#include "depth/confidence.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Everything that depends on the guide alone. It is read-only once built.
struct BilateralSolver;

// Builds a solver on the process heap; null without memory, or for arguments that
// BilateralGrid_Init refuses. Pixels share a vertex when they lie in one block of `spatial_size`
// and their colours in one cell of the two steps; `lambda` weighs smoothness against the data.
// Throws nothing.
BilateralSolver* BilateralSolver_Create(ParallelEngine* pool, ConstPlane8 luma,
                                        ConstChromaPlane chroma, int spatial_size, int luma_step,
                                        int chroma_step, float lambda);

// Null is allowed.
void BilateralSolver_Destroy(BilateralSolver* solver);

using BilateralSolverOwner = Owner<BilateralSolver, BilateralSolver_Destroy>;

// Smooths `map` in place, holding to each pixel as firmly as its confidence (at least 1) says. Both
// planes have the guide's size. kFailure, and nothing changed, for a null solver.
Status BilateralSolver_Run(ParallelEngine* pool, const BilateralSolver* solver,
                           ConstWeightPlane confidence, Plane8 map);

}  // namespace lumiset
