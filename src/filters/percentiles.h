// The range of a plane's values, outliers aside.
#pragma once

#include "base/plane.h"

namespace lumiset {

struct Percentiles {
  int low = 255;
  int high = 0;
};

// The least and greatest value that remain when `per_mille` (100 at most) of the samples are
// dropped at either end. The samples are the top left pixels of the whole 2x2 blocks; if there are
// none, low is 255 and high is 0.
Percentiles HistPercentiles(ConstPlane8 image, int per_mille);

// The same over the samples that are not 0.
Percentiles HistPercentilesNonZero(ConstPlane8 image, int per_mille);

}  // namespace lumiset
