/*
 * Computes each pixel's weight for the disk means: its distance from the focus, multiplied by a
 * table factor where a highlight lies well behind the focus, then capped. Rows are cut into short
 * pieces, so the table lookups can be skipped for a whole piece without highlights.
 */
#include "dof/levels/weights.h"

#include "base/saturate.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

// The factor on the strongest highlight's weight, by nearness. The last serves all that are nearer.
constexpr int kTopFactors[] = {90, 85, 79, 74, 69, 64, 59, 55, 50, 45,
                               40, 35, 30, 25, 21, 16, 12, 8,  4,  1};
constexpr int kNearnessCount = std::size(kTopFactors);

using WeightTable = std::array<ByteTable, kNearnessCount>;

constexpr WeightTable kWeightTable = [] {
  WeightTable table = {};
  for (int near = 0; near < kNearnessCount; ++near) {
    for (int highlight = 0; highlight < 256; ++highlight) {
      // Nearness 0 and highlight 128 give 45. The floor of 1 leaves the base weight unchanged
      // where there is no highlight.
      table[near][highlight] = std::max((kTopFactors[near] * highlight + 127) / 255, 1);
    }
  }
  return table;
}();

// Most pieces of this many pixels have no highlight, and so need no table.
constexpr int kPieceWidth = 64;

void WeighPiece(const uint8_t* __restrict near, const uint8_t* __restrict highlight,
                const uint8_t* __restrict closeness, int count, int16_t cap,
                int16_t* __restrict weights, uint8_t* __restrict heavy) {
  uint8_t any_highlight = 0;
  for (int x = 0; x < count; ++x) {
    weights[x] = static_cast<int16_t>(127 - closeness[x]);
    any_highlight |= highlight[x];
  }
  for (int x = 0; any_highlight && x < count; ++x) {
    // The product is at most 127 * 90 = 11430, which fits in int16_t.
    weights[x] *= kWeightTable[std::min<int>(near[x], kNearnessCount - 1)][highlight[x]];
  }
  for (int x = 0; x < count; ++x) {
    // The cap comes first, so `heavy` describes the weight that is stored.
    weights[x] = std::min(weights[x], cap);
    heavy[x] = weights[x] > 255 ? 255 : 0;
  }
}

}  // namespace

Status DofLayer_WeightTable_Parallel(ParallelEngine* pool, const WeightInputs& in, int kernel_area,
                                     Plane<int16_t> weights, Plane8 heavy) {
  // An area of 1000 gives a cap of 8421. A small area saturates at 32767, and an area of 0 makes
  // the weights 0.
  const int16_t cap = kernel_area > 0 ? Saturate<int16_t>(INT32_MAX / 255 / kernel_area) : 0;
  return ForEachBand(pool, kDofBands, weights.height, [&](RowRange rows) {
    for (int y : rows) {
      for (int x = 0; x < weights.width; x += kPieceWidth) {
        WeighPiece(&in.near.At(x, y), &in.highlight.At(x, y), &in.closeness.At(x, y),
                   std::min(kPieceWidth, weights.width - x), cap, &weights.At(x, y),
                   &heavy.At(x, y));
      }
    }
  });
}

}  // namespace lumiset
