// The arithmetic between R, G, B and full-range Y, U, V. The variants differ in their weights or
// their rounding, and each kernel's results depend on which it uses.
#pragma once

#include "imagelib/color/pixel_run.h"

namespace lumiset {

// Converts a run in place.
using ColorFormula = void (*)(PixelRun& run);

// Weights in 64ths, chroma from the differences B - Y and R - Y.
void IntegerRgbToYuv(PixelRun& run);
// The same luma with chroma weights of 1/2 and 7/8, and of 9/16 and 23/32.
void CoarseRgbToYuv(PixelRun& run);
void CoarseRedRgbToYuv(PixelRun& run);
// Single-precision weights, truncated toward zero.
void FloatingRgbToYuv(PixelRun& run);

// Weights in 32nds, the sum rounded half up.
void RoundedYuvToRgb(PixelRun& run);
// The same weights, each product rounded down by itself.
void FloorYuvToRgb(PixelRun& run);
// Single-precision weights, truncated toward zero.
void FloatingYuvToRgb(PixelRun& run);

}  // namespace lumiset
