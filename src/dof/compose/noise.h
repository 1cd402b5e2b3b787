// Gaussian noise, drawn from fixed tables of random numbers instead of one draw for each pixel.
#pragma once

#include "dof/planes.h"

namespace lumiset {

inline constexpr uint8_t kNoNoise = 128;
inline constexpr float kMaxNoiseSigma = 20;

// Fills `noise` with values around kNoNoise, but for the share `density` of it, which gets just
// that. The first two pixels of each of the rows of `seeds` choose the pattern of that row, and the
// first of a band that of the whole band. `sigma` is above 0 and at most kMaxNoiseSigma.
Status GenerateNoise(ParallelEngine* pool, float sigma, float density, ConstPlane8 seeds,
                     Plane8 noise);

}  // namespace lumiset
