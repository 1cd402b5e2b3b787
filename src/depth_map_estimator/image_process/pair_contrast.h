// Whether both cameras see enough to be matched.
#pragma once

#include "base/plane.h"

namespace lumiset {

enum class PairContrast {
  kTextured,  // both images have contrast
  kDoubtful,  // one has little, but the two are alike or both bright
  kFlat,      // one has far less than the other and one is dark, as behind a covered lens
};

// Judges two gray images, neither empty, by their means and mean absolute deviations.
PairContrast JudgePairContrast(ConstPlane8 main, ConstPlane8 aux);

}  // namespace lumiset
