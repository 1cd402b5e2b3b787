// Evens out the exposure of the two cameras, since a difference spoils matching.
#pragma once

#include "base/histogram.h"
#include "base/plane.h"

namespace lumiset {

// A curve that lifts the shadows, the more the further `alpha` is above 1, and reaches 255 at
// `beta`. The identity for an alpha of 1 or less.
LevelTable ToneLut_Log(double alpha, double beta);

// Of a plane's samples.
struct ToneStatistics {
  Histogram histogram;
  int mean = 0;
};

// The mildest of a series of curves that brings the adjusted mean to the reference's, or the
// strongest if none does: power curves to darken, logarithmic ones to brighten.
LevelTable ToneMatch_SearchLut(const ToneStatistics& reference, const ToneStatistics& adjusted);

// Applies that curve to `adjusted`, unless the means differ by less than 5 %.
void ToneMatch_Pair(ConstPlane8 reference, Plane8 adjusted);

}  // namespace lumiset
