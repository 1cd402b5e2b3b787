// Builds the solver of the refinement while the pair is still being matched.
#pragma once

#include "depth/solver/bilateral_solver.h"

namespace lumiset {

struct GridBuildArgs {
  ParallelEngine* pool = nullptr;
  ConstPlane8 luma;
  ConstChromaPlane chroma;

  // The outcome, not to be read while the task runs.
  Status status = Status::kOk;
  BilateralSolverOwner solver;
};

// A thread routine for a GridBuildArgs. Returns null. The status is kInvalidArgument without a
// pool, and kOutOfMemory when the solver cannot be built.
void* GridBuildTask(void* args);

}  // namespace lumiset
