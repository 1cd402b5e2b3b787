// A map under refinement, with what is known of each pixel's worth.
#pragma once

#include "base/plane.h"
#include "cvp/pair_layout.h"

namespace lumiset {

inline constexpr float kMatchedConfidence = 0.999f;
inline constexpr float kFilledConfidence = 0.001f;

// Three packed planes of one size.
struct TrustedMap {
  void Distrust(int index) const {
    validity.data[index] = kInvalid;
    confidence.data[index] = kFilledConfidence;
  }
  int PixelCount() const { return values.width * values.height; }

  Plane8 values;
  Plane8 validity;  // kValid or kInvalid
  Plane<float> confidence;
};

}  // namespace lumiset
