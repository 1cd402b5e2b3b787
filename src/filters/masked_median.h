// Medians over 2 * radius + 1 pixels a side, taken only where a mask is not 0 and the whole window
// lies inside the plane. The rest of the destination is left as it is. Up to 16 strips.
#pragma once

#include "filters/strips.h"

namespace lumiset {

Status MaskedMedianFullRes_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                                    ConstPlane8 mask, int radius);

// Pixel (x, y) goes by the mask's (x / 2, y / 2), and the two pixels of such a pair are filtered
// both or neither. On a pool the mask is also the weight with which the median is blended into the
// destination; without one the median replaces it.
Status MaskedMedianHalfRes_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                                    ConstPlane8 mask, int radius);

}  // namespace lumiset
