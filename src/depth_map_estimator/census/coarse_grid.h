// The coarse grid's planes in the first pixels of a matching-size plane, and their enlargement.
#pragma once

#include "base/plane.h"

namespace lumiset {

// The grid that takes every `scale`-th column and row.
constexpr Size CoarseGridOf(Size matching, int scale) {
  return {matching.width / scale, matching.height / scale};
}

// A packed plane of `grid` in the first bytes of a packed plane.
inline Plane8 CoarseView(Plane8 full, Size grid) { return Plane8::Packed(full.data, grid); }

// Enlarges the coarse plane at the start of the packed plane `full` to the whole of it in place,
// each pixel becoming `value(coarse value, inside)`; beyond the grid's cover the nearest coarse
// pixel is taken, with `inside` false. Walks from the last pixel back, so that no coarse value is
// overwritten before it is read.
template <typename Value>
void EnlargeInPlace(Plane8 full, Size grid, int scale, const Value& value) {
  const uint8_t* coarse = full.data;
  const Size covered = {grid.width * scale, grid.height * scale};
  for (int y = full.height - 1; y >= 0; --y) {
    const int r = std::min(y / scale, grid.height - 1);
    uint8_t* out = full.Row(y);
    for (int x = full.width - 1; x >= 0; --x) {
      const int c = std::min(x / scale, grid.width - 1);
      out[x] = value(coarse[size_t(r) * grid.width + c], x < covered.width && y < covered.height);
    }
  }
}

}  // namespace lumiset
