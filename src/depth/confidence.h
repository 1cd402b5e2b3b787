// How far each disparity of a map can be trusted.
#pragma once

#include <cstdint>

#include "base/faces.h"
#include "base/plane.h"

namespace lumiset {

using WeightPlane = Plane<int32_t>;
using ConstWeightPlane = Plane<const int32_t>;

inline constexpr int32_t kConfidentWeight = 16384;
inline constexpr int32_t kRescuedWeight = 4096;  // a doubtful match that agrees with its face
inline constexpr int32_t kFilledWeight = 1024;   // a hole that took a neighbour's value

// The solver needs a positive weight at every pixel.
void FillZerosWithOne(WeightPlane weights);

// Fades the weights to 1 outside the centred circle that spans the longer side. With `face_check`
// it does so only for a picture that has faces, all of them small.
void CentrePrior(const FaceArrays& faces, bool face_check, WeightPlane weights);

}  // namespace lumiset
