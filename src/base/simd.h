// Highway, for the rows that the compiler does not vectorise by itself. There is one instruction
// set a build, chosen by the compiler's flags, so kernels are ordinary functions.
#pragma once

#include <hwy/highway.h>

namespace lumiset {

namespace hn = hwy::HWY_NAMESPACE;

// Covers [0, count) with calls `step(d, i)`, each for the Lanes(d) elements from i on: whole
// vectors of T first, then single lanes. One kernel thus serves a row's body and its tail, touches
// nothing beyond the row, and may work in place. For other element types use hn::Rebind on `d`,
// with T the widest.
template <typename T, typename Step>
HWY_INLINE void ForEachVector(int count, const Step& step) {
  constexpr hn::ScalableTag<T> whole;
  constexpr int lanes = hn::MaxLanes(whole);
  int i = 0;
  for (; i + lanes <= count; i += lanes) step(whole, i);
  for (; i < count; ++i) step(hn::CappedTag<T, 1>(), i);
}

}  // namespace lumiset
