// Vectors whose 16-bit lanes each hold two neighbouring bytes: two pixels, or a chroma pair. Taking
// them apart by mask and shift widens them without moving anything between lanes.
#pragma once

#include <cstdint>

#include "base/simd.h"

namespace lumiset {

template <typename D>
struct BytePairs {
  hn::Vec<D> first;
  hn::Vec<D> second;
};

// `D` is a tag of uint16_t. The address need not be aligned.
template <typename D>
HWY_INLINE BytePairs<D> LoadBytePairs(D d, const void* from) {
  const hn::Repartition<uint8_t, D> bytes;
  const auto both = hn::BitCast(d, hn::LoadU(bytes, static_cast<const uint8_t*>(from)));
  return {hn::And(both, hn::Set(d, 0xFF)), hn::ShiftRight<8>(both)};
}

// Both must be below 256.
template <typename D>
HWY_INLINE void StoreBytePairs(D d, hn::Vec<D> first, hn::Vec<D> second, void* to) {
  const hn::Repartition<uint8_t, decltype(d)> bytes;
  hn::StoreU(hn::BitCast(bytes, hn::Or(first, hn::ShiftLeft<8>(second))), bytes,
             static_cast<uint8_t*>(to));
}

}  // namespace lumiset
