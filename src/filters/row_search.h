// Skipping quickly over the runs of one value of which masks and label images mostly consist.
#pragma once

#include <cstdint>

#include "base/simd.h"

namespace lumiset {

// The first position in [first, last) at which `row` is not `value`, or else `last`.
inline int SkipRun(const uint8_t* row, int first, int last, uint8_t value) {
  constexpr hn::CappedTag<uint8_t, 16> d;
  constexpr int kLanes = hn::MaxLanes(d);
  int x = first;
  for (; x + kLanes <= last; x += kLanes) {
    const auto differs = hn::Not(hn::Eq(hn::LoadU(d, row + x), hn::Set(d, value)));
    if (!hn::AllFalse(d, differs)) return x + static_cast<int>(hn::FindFirstTrue(d, differs));
  }
  while (x < last && row[x] == value) ++x;
  return x;
}

}  // namespace lumiset
