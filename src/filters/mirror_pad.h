// Margins that mirror a plane about its edge pixels, which are not repeated: 2 1 | 0 1 2 3 | 2 1.
// A margin as wide as the plane, or wider, goes on reflecting to and fro.
#pragma once

#include "base/plane.h"

namespace lumiset {

// The position in [0, size) that `index` mirrors.
constexpr int MirrorIndex(int index, int size) {
  if (index >= 0 && index < size) return index;
  if (size <= 1) return 0;
  const int period = 2 * (size - 1);
  const int phase = (index < 0 ? -index : index) % period;
  return phase < size ? phase : period - phase;
}

// Writes `left` elements before each row of `plane` and `right` after it. The plane must be a crop
// of one that has this room.
void MirrorPadRows(Plane8 plane, int left, int right);
void MirrorPadRows32(Plane<uint32_t> plane, int left, int right);

// Copies `src` into the larger `dst`, its first pixel at `corner`, and mirrors it into the rest.
void CopyWithMirrorPad(ConstPlane8 src, Plane8 dst, Point corner);

}  // namespace lumiset
