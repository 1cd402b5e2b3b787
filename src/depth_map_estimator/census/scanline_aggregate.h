// Semi-global aggregation along four serpentine paths, each a single chain through the whole
// coarse grid, row after row (or column after column) in alternating directions; then the winner
// of each pixel and how clearly it won.
#pragma once

#include "base/buffer.h"
#include "depth_map_estimator/census/cost_volume.h"

namespace lumiset {

// Penalties of a change of disparity between neighbours: a level, or more, across a step whose
// image gradient is g.
inline constexpr int kSmallJumpPenalty = 20;
constexpr int LargeJumpPenalty(int gradient) { return gradient <= 89 ? 100 - gradient : 10; }

// The least number of levels that the aggregation takes.
inline constexpr int kMinScanlineLevels = 9;

using PathVolume = CostPlanes<int16_t>;

// |I(x + 1, y) - I(x, y)| and |I(x, y + 1) - I(x, y)|; the last column and row are 0.
void ScanlineAggregate_Gradients(ConstPlane8 image, Plane8 gx, Plane8 gy);

// One step of a path: the costs of pixel p from those of q before it on the path.
void ScanlineAggregate_Step(const int16_t* previous, const uint16_t* costs, int16_t* out,
                            int levels, int small_penalty, int large_penalty);

// What a path walker reads and writes.
struct ScanlinePath {
  ConstCostVolume costs;
  PathVolume path;
  ConstPlane8 gx;
  ConstPlane8 gy;
};

// The four chains: rows from the top, columns from the left, rows from the bottom, columns from the
// right, each starting at the first pixel of its first line and reversing at each line's end. A
// last odd row (or column) is on no chain; there the path's costs are the pixel's own.
void ScanlineAggregate_PathRowsDown(const ScanlinePath& walk);
void ScanlineAggregate_PathColumnsRight(const ScanlinePath& walk);
void ScanlineAggregate_PathRowsUp(const ScanlinePath& walk);
void ScanlineAggregate_PathColumnsLeft(const ScanlinePath& walk);

// What winner selection reads and writes.
struct WinnerPlanes {
  CostPlanes<const int16_t> paths[4];
  Plane8 map;         // the winner's disparity minus the range's least
  Plane8 confidence;  // 0 to 255: how much more the runner-up costs
};

// Rows `rows`: the least sum of the four paths wins, the nearest of equals. Returns the sum of the
// winners' costs.
uint64_t ScanlineAggregate_SelectRows(const WinnerPlanes& planes, RowRange rows);
uint64_t ScanlineAggregate_Select(const WinnerPlanes& planes);

// 255 when the runner-up costs more than 1.8 times the winner, less as it comes nearer.
uint8_t WinnerConfidence(int best, int second);

// The whole aggregation, into a map of levels 0 to levels - 1 and its confidence, both of the
// grid's size. kInvalidArgument below kMinScanlineLevels; kOutOfMemory leaves both as they were.
Status ScanlineAggregate_Run(MemContext context, ConstCostVolume costs, ConstPlane8 image,
                             Plane8 map, Plane8 confidence);

// Selection from one volume of signed costs. The map holds the index of the least cost itself;
// the confidence may be empty. Returns the mean of the winners' costs.
int WinnerSelect_Plain(CostPlanes<const int16_t> costs, Plane8 map, Plane8 confidence);

// Copies a volume in which each row has room for `source.grid.width` pixels into `costs`, giving
// every entry whose disparity reaches past the start of its row (at `scale` pixels a coarse pixel)
// the cost kUnreachedCost; selects with WinnerSelect_Plain into the first grid-size pixels of the
// packed `map` and enlarges that in place to the whole of `map` by repeating pixels.
inline constexpr int16_t kUnreachedCost = 50;
void WinnerSelect_ToMap(CostPlanes<const int16_t> source, CostPlanes<int16_t> costs,
                        LevelRange range, int scale, Plane8 map);

}  // namespace lumiset
