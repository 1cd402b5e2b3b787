// Two neighbouring bytes in each int32 lane, the first in the low eight bits.
#pragma once

#include "base/simd.h"

namespace lumiset {

template <typename D>
HWY_INLINE hn::Vec<D> LoadBytePairs(D d, const uint8_t* bytes) {
  const hn::Rebind<uint16_t, D> d16;
  const hn::Repartition<uint8_t, decltype(d16)> d8;
  return hn::PromoteTo(d, hn::BitCast(d16, hn::LoadU(d8, bytes)));
}

template <typename D>
HWY_INLINE void StoreBytePairs(hn::Vec<D> pairs, D, uint8_t* bytes) {
  const hn::Rebind<uint16_t, D> d16;
  const hn::Repartition<uint8_t, decltype(d16)> d8;
  hn::StoreU(hn::BitCast(d8, hn::DemoteTo(d16, pairs)), d8, bytes);
}

}  // namespace lumiset
