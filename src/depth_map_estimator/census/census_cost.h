// The cost of each disparity at each pixel of the coarse grid: how many bits of the census codes
// differ between the two views.
#pragma once

#include "base/buffer.h"
#include "depth_map_estimator/census/cost_volume.h"
#include "lumiset/records.h"

namespace lumiset {

// Where the coarse grid lies in the codes, and how the views are displaced.
struct CostLayout {
  int scale = 2;     // coarse pixel (c, r) is code (c * scale, r * scale)
  int rotation = 0;  // at 1 and 3 the baseline runs along the columns
  LevelRange range;
};

// The largest cost: three distances and three times the least of them, of 25-bit codes.
inline constexpr int kMaxCensusCost = 150;

// Coarse rows `rows`. Each cost adds the distances to the auxiliary code at the disparity and to
// its two neighbours across the baseline, and three times the least of the three, so that a
// misalignment by a pixel costs little. The code planes are packed and of one size.
void CensusCost_BuildRows(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                          const CostLayout& layout, CostVolume costs, RowRange rows);

// All coarse rows. Unless `skip` is set the inner ones are computed; the first and last are 0.
void CensusCost_Build(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                      const CostLayout& layout, CostVolume costs, bool skip);

// The same as BuildRows for codes from Census_Transform, but the auxiliary position is held inside
// the codes that have a value, and at the first and last coarse line across the baseline the
// centre code stands in for the missing neighbour.
void CensusCost_BuildClamped(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                             const CostLayout& layout, CostVolume costs, RowRange rows);

// A cost from colours alone: entry k of a pixel is disparity range.min + k (the farthest first),
// compared with the auxiliary pixel that many to its left. Entries with no such pixel are
// kNoColorCost. Both images have three bytes a pixel, at the codes' size.
inline constexpr uint16_t kNoColorCost = 19998;
void ColorCost_Build(Plane<const Pixel3> main, Plane<const Pixel3> aux, const CostLayout& layout,
                     CostVolume costs);

// `value` rounded up to a multiple of `alignment`, a power of two.
constexpr size_t Align_Up(size_t value, size_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

}  // namespace lumiset
