// The horizontal Sobel derivative, capped. Rows beyond the image mirror those inside.
#pragma once

#include "base/plane.h"

namespace lumiset {

inline constexpr int kSobelCap = 31;

// The derivative plus kSobelCap, of every `step`-th row; kSobelCap in the first and last column.
void StereoSobel_Rows(ConstPlane8 image, int step, Plane8 out, RowRange rows);

// The derivative's magnitude, 0 where it is mere noise; kSobelCap in the first and last column.
void StereoGradient_Rows(ConstPlane8 image, Plane8 out, RowRange rows);

}  // namespace lumiset
