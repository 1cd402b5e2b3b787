// Gaussian noise, drawn from fixed tables of random numbers instead of one draw for each pixel.
#pragma once

#include <array>

#include "dof/planes.h"

namespace lumiset {

inline constexpr uint8_t kNoNoise = 128;
inline constexpr float kMaxNoiseSigma = 20;

// Draws noise values around kNoNoise, but for the share `density` of them, which get just that.
// `sigma` is above 0 and at most kMaxNoiseSigma.
class NoiseSource {
 public:
  static constexpr int kDrawRange = 4096;  // of the table that chooses a pixel's value

  NoiseSource(float sigma, float density);

  // Fills those rows of `noise`. The first two pixels of each of the rows of `seeds` choose the
  // pattern of that row, and the first of the first row that of all the rows.
  void Draw(ConstPlane8 seeds, Plane8 noise, RowRange rows) const;

 private:
  std::array<uint8_t, kDrawRange> noise_of_draw_;
  int threshold_;
};

}  // namespace lumiset
