// The sums over one window from which a Lucas-Kanade tracker solves for its next step.
#pragma once

#include <cstdint>

#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

struct Gradient32 {
  int32_t x;
  int32_t y;
};

struct TrackedWindow {
  ConstPlane8 first;
  Plane<const Gradient32> gradients;  // of `first`
  ConstPlane8 second;                 // a row and a column larger, to be sampled between pixels
  uint32_t left_weight;               // of 256; the rest goes to the pixel on the right
  uint32_t top_weight;
};

// All sums are modulo 2^32.
struct MismatchSums {
  uint32_t bx, by;  // 256 (first - second) times the gradient
};
struct GradientSums {
  uint32_t gxx, gxy, gyy;
};

// kNullArgument for a null plane.
Status LucasKanade_Mismatch(const TrackedWindow& window, MismatchSums& mismatch);
Status LucasKanade_WindowSums(const TrackedWindow& window, MismatchSums& mismatch,
                              GradientSums& products);

}  // namespace lumiset
