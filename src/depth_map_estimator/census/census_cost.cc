/*
 * Fills cost volumes by comparing each coarse pixel of the main view with the auxiliary view at
 * every disparity of the range. The census builders put the largest disparity first, whereas
 * ColorCost_Build starts at range.min, so their entries run in opposite orders. CensusCost_Build
 * leaves the inner rows to CensusCost_BuildRows, which lets positions along a row run over into
 * the next one; CensusCost_BuildClamped holds them inside the codes instead.
 */
#include "depth_map_estimator/census/census_cost.h"

#include <array>
#include <cmath>

#include "depth_map_estimator/census/census_transform.h"

namespace lumiset {
namespace {

// The codes that Census_Transform leaves 0 along each side.
constexpr int kCodeMargin = kCensusSide / 2 + 1;

// Distances of 4, 7 and 9 cost 20 + 3 * 4 = 32; three of 25 give the maximum, 150.
uint16_t CostOf(int h0, int h1, int h2) { return h0 + h1 + h2 + 3 * std::min({h0, h1, h2}); }

bool AlongRows(int rotation) { return rotation != 1 && rotation != 3; }

// `aux` indexed as one array: along the rows an index that leaves a row goes on in the next. The
// index is held inside the array, which matters only for a range that reaches past a whole row.
struct LinearCodes {
  uint32_t operator[](ptrdiff_t i) const { return data[std::clamp<ptrdiff_t>(i, 0, count - 1)]; }

  const uint32_t* data;
  ptrdiff_t count;
};

// The stride is dropped here, so the rows must follow one another without padding.
LinearCodes Linear(Plane<const uint32_t> codes) {
  return {codes.data, static_cast<ptrdiff_t>(codes.size().Area())};
}

// Round(128 (1 - e^(-i / 20))): the cost of a colour difference of i, which saturates.
const std::array<uint16_t, 256>& ColorCostTable() {
  static const std::array<uint16_t, 256> table = [] {
    std::array<uint16_t, 256> entries;
    for (int i = 0; i < 256; ++i) {
      // A difference of 0 costs 0, one of 20 costs 81, and 255 has reached 128.
      entries[i] = static_cast<uint16_t>(std::lround(128 * (1 - std::exp(-i / 20.0))));
    }
    return entries;
  }();
  return table;
}

}  // namespace

void CensusCost_BuildRows(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                          const CostLayout& layout, CostVolume costs, RowRange rows) {
  const auto [width, height] = main.size();
  const LinearCodes codes = Linear(aux);
  const int levels = costs.levels;
  for (int r : rows) {
    const int y = r * layout.scale;
    for (int c = 0; c < costs.grid.width; ++c) {
      const int x = c * layout.scale;
      const uint32_t m = main.At(x, y);
      uint16_t* out = costs.At(c, r);
      for (int k = 0; k < levels; ++k) {
        const int d = layout.range.max - k;
        int h0, h1, h2;
        if (AlongRows(layout.rotation)) {
          // With a width of 100, x = 2, y = 3 and d = 5 give 297, which is column 97 of row 2.
          const ptrdiff_t p = ptrdiff_t{y} * width + x - d;
          h0 = Census_Hamming(m, codes[p]);
          h1 = Census_Hamming(m, codes[p - width]);
          h2 = Census_Hamming(m, codes[p + width]);
        } else {
          // Down the columns the position is clamped, not wrapped. std::clamp needs its lower
          // bound not to exceed the upper, so the height must be at least 2 * kCodeMargin + 1.
          const ptrdiff_t q = std::clamp(y - d, kCodeMargin, height - kCodeMargin - 1);
          const ptrdiff_t p = q * width + x;
          h0 = Census_Hamming(m, codes[p]);
          h1 = Census_Hamming(m, codes[p - 1]);
          h2 = Census_Hamming(m, codes[p + 1]);
        }
        out[k] = CostOf(h0, h1, h2);
      }
    }
  }
}

void CensusCost_Build(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                      const CostLayout& layout, CostVolume costs, bool skip) {
  const int rows = costs.grid.height;
  if (!skip) CensusCost_BuildRows(main, aux, layout, costs, {1, rows - 1});
  // These rows are cleared even when `skip` is set, while the inner ones then keep what the volume
  // held.
  for (int r : {0, rows - 1}) {
    if (r >= 0) std::fill_n(costs.At(0, r), size_t(costs.grid.width) * costs.levels, 0);
  }
}

void CensusCost_BuildClamped(Plane<const uint32_t> main, Plane<const uint32_t> aux,
                             const CostLayout& layout, CostVolume costs, RowRange rows) {
  const auto [width, height] = main.size();
  const bool along_rows = AlongRows(layout.rotation);
  const int lines = along_rows ? costs.grid.height : costs.grid.width;
  for (int r : rows) {
    const int y = r * layout.scale;
    for (int c = 0; c < costs.grid.width; ++c) {
      const int x = c * layout.scale;
      const uint32_t m = main.At(x, y);
      // The index of this pixel's line across the baseline, which may lack a neighbour.
      const int line = along_rows ? r : c;
      // The neighbours are one code away, not one coarse line. An offset of 0 counts the centre
      // distance twice: 4, 4 and 9 cost 17 + 12 = 29.
      const int before = line == 0 ? 0 : -1;
      const int after = line == lines - 1 ? 0 : 1;
      uint16_t* out = costs.At(c, r);
      for (int k = 0; k < costs.levels; ++k) {
        const int d = layout.range.max - k;
        int h0, h1, h2;
        if (along_rows) {
          // Disparities that would leave the valid codes all read the same outermost column, and
          // so get equal costs.
          const int ax = std::clamp(x - d, kCodeMargin, width - kCodeMargin - 1);
          h0 = Census_Hamming(m, aux.At(ax, y));
          h1 = Census_Hamming(m, aux.At(ax, y + before));
          h2 = Census_Hamming(m, aux.At(ax, y + after));
        } else {
          const int ay = std::clamp(y - d, kCodeMargin, height - kCodeMargin - 1);
          h0 = Census_Hamming(m, aux.At(x, ay));
          h1 = Census_Hamming(m, aux.At(x + before, ay));
          h2 = Census_Hamming(m, aux.At(x + after, ay));
        }
        out[k] = CostOf(h0, h1, h2);
      }
    }
  }
}

void ColorCost_Build(Plane<const Pixel3> main, Plane<const Pixel3> aux, const CostLayout& layout,
                     CostVolume costs) {
  const auto& table = ColorCostTable();
  // Filled beforehand because the loop below skips entries without an auxiliary pixel; the value
  // lies far above the table's largest, 128.
  std::fill_n(costs.data, costs.Count(), kNoColorCost);
  for (int r = 0; r < costs.grid.height; ++r) {
    const int y = r * layout.scale;
    for (int c = 0; c < costs.grid.width; ++c) {
      const int x = c * layout.scale;
      uint16_t* out = costs.At(c, r);
      for (int k = 0; k < costs.levels; ++k) {
        // At x = 3 with range.min = 2, entries 0 and 1 read columns 1 and 0, and later ones keep
        // kNoColorCost. A negative disparity reads to the right, which is why the width is checked
        // too.
        const int ax = x - (layout.range.min + k);
        if (ax < 0 || ax >= aux.width) continue;
        out[k] = table[Color_MeanChannelDiff(main.At(x, y), aux.At(ax, y))];
      }
    }
  }
}

}  // namespace lumiset
