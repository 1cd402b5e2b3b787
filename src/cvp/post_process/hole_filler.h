// Filling a map's holes from the nearest valid pixel of their column or row.
#pragma once

#include <cstdint>

#include "base/plane.h"

namespace lumiset {

// Which holes that touch a border are filled too. With a person in view it is only the border that
// the body runs out of: toward the others, the person's depth would leak into the background.
enum class FillMode {
  kAllBorders = 1,
  kNoBorder = 2,
  kBottomBorder = 3,
  kTopBorder = 4,
  kLeftBorder = 5,
  kRightBorder = 6,
  kShortRuns = 7,  // all borders, but only runs below 15 pixels there, and up to 30 elsewhere
};

inline constexpr uint8_t kNotFilled = 255;

// Fills the pixels whose validity is not `valid`. `distance` receives how far away each pixel's
// value came from: 0 for a valid one, kNotFilled for one that is left as it was.
void CvpMap_FillHoles(Plane8 map, ConstPlane8 validity, Plane8 distance, uint8_t valid,
                      FillMode mode);

}  // namespace lumiset
