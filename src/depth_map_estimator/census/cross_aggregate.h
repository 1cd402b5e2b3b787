// Averaging of the costs over support regions that follow the colours of the coarse image, so that
// costs are pooled within a surface and not across the edge of a nearer one.
//
// The still path's arms follow other rules (two tolerances, and a stop at any step between
// neighbours); here each pixel is compared with the anchor alone, so the two are kept apart.
#pragma once

#include "base/buffer.h"
#include "depth_map_estimator/census/cost_volume.h"

namespace lumiset {

// Lengths in pixels, not counting the anchor; no arm leaves the grid.
template <typename T>
struct ArmsOf {
  T left, right, up, down;
};
using Arms = ArmsOf<uint8_t>;
using WideArms = ArmsOf<uint32_t>;

inline constexpr int kArmColorThreshold = 12;
inline constexpr int kMaxArmLength = 254;

// An arm reaches on while each pixel differs from the anchor by at most `threshold` in every
// channel, and for at most `limit` pixels. Rows `rows` of `arms`, which has the image's size.
void CrossAggregate_Arms(Plane<const Pixel3> image, Plane<Arms> arms, int limit, int threshold,
                         RowRange rows);
void CrossAggregate_ArmsWide(Plane<const Pixel3> image, Plane<WideArms> arms, int limit,
                             int threshold);

// Replaces each cost of rows `rows` by its sum over the pixel's horizontal arms, and writes the
// number of pixels summed into `spans`. `prefix` holds levels * (width + 1) values.
void CrossAggregate_SumRows(uint32_t* prefix, CostVolume costs, Plane<const Arms> arms,
                            Plane<uint32_t> spans, RowRange rows);

// Replaces each cost of columns `columns` by the mean, rounded down, of the row sums over the
// pixel's vertical arms: the mean over its region. `prefix` holds (levels + 1) * (height + 1)
// values.
void CrossAggregate_SumColumns(uint32_t* prefix, CostVolume costs, Plane<const Arms> arms,
                               Plane<const uint32_t> spans, RowRange columns);

// The whole volume over `image`, which has the grid's size; arms reach at most `arm_base` over the
// cost scale. The heap serves its memory: without it the costs stay as they are, kOutOfMemory.
Status CrossAggregate_Costs(CostVolume costs, Plane<const Pixel3> image, int arm_base, int scale);

// The same from the full-size colour image, reduced here by `scale`, with arms of four bytes and
// a colour threshold of 21; each cost becomes twice its region's mean.
Status CrossAggregate_CostsOld(MemContext context, CostVolume costs,
                               const ImageDescriptor& full_image, int arm_base, int scale);

// Each cost becomes its mean over a square window, the grid's edge repeated beyond it: 3 x 3, or
// for a scale of 1 the odd side 2 * (size / 2) + 1.
Status BoxAggregate_Costs(MemContext context, CostVolume costs, int size, int scale);

// Each cost becomes the mean of its means over square windows of the sides kMultiWindowSides, the
// grid's edge repeated beyond it: a cost that is low nearby and also further out wins.
inline constexpr int kMultiWindowSides[] = {7, 21, 61};
Status BoxAggregate_MultiWindow(MemContext context, CostVolume costs);

}  // namespace lumiset
