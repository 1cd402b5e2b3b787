// The medians of a run of square windows along a row.
#pragma once

#include "base/plane.h"

namespace lumiset {

// Runs of at least this many windows are filtered with whole vectors on every processor.
inline constexpr int kMedianRunLength = 32;

// `windows` is as high as a window, which is odd, and holds windows.width - windows.height + 1 of
// them side by side. Writes the median of each.
void WindowMedians(ConstPlane8 windows, uint8_t* out);

}  // namespace lumiset
