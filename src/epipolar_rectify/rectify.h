// Rectification of a pair from matched features alone.
#pragma once

#include "base/buffer.h"
#include "epipolar_rectify/damped_fit.h"

namespace lumiset {

struct EpipolarRectifier {
  MemContext context = kProcessHeap;
  bool solved = false;
  PairFit fit;
  HomographyPair homographies;
};

// Null when out of memory. Release accepts null.
EpipolarRectifier* EpipolarRectify_Create(MemContext context);
void EpipolarRectify_Release(EpipolarRectifier* rectifier);

using RectifierOwner = Owner<EpipolarRectifier, EpipolarRectify_Release>;

enum class RectifyOutcome {
  kNotSolved = 0,  // no rectifier, fewer than 7 matches, no memory, or an implausible solution
  kSolved = 1,
  kBestSoFar = 2,  // close to the nominal cameras, and `best_rms` has been lowered to its residual
};

// An implausible solution is also reported on standard output.
RectifyOutcome EpipolarRectify_Run(EpipolarRectifier* rectifier, std::span<const SurfMatch> matches,
                                   Size size, float& best_rms);

// False, with identities, if the last run did not arrive at a solution.
bool EpipolarRectify_GetHomographies(const EpipolarRectifier& rectifier, HomographyPair& out);

}  // namespace lumiset
