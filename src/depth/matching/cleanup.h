// Taking trust away from winners that are probably wrong. Each step touches only the given rows.
#pragma once

#include "depth/matching/selection.h"

namespace lumiset {

// Gives the pixels of weight 0 the disparity `invalid`.
void DisparityFill_Rows(const Winners& winners, int16_t invalid, RowRange rows);

// Halves the weight of a pixel whose column in the auxiliary view is claimed, at a lower cost, with
// a disparity more than `max_difference` pixels from its own. The first range.count columns are not
// checked. `scratch` has two rows of the winners' width.
void StereoLRCheck_Rows(const Winners& winners, SearchRange range, int max_difference,
                        Plane<int32_t> scratch, RowRange rows);

// Removes (to `invalid` and weight 0) the 4-connected patches of at most `max_size` pixels, in
// which neighbours differ by at most `max_difference`. A patch ends where the rows do. Its work
// memory comes from the process heap.
Status StereoSpeckle_Rows(const Winners& winners, int16_t invalid, int max_size, int max_difference,
                          RowRange rows);

}  // namespace lumiset
