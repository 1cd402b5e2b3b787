// Differences of bytes and of colours, a vector at a time.
#pragma once

#include "base/simd.h"
#include "depth/channel_planes.h"

namespace lumiset {

using ByteTag = hn::CappedTag<uint8_t, kMaxByteLanes>;
using ByteVector = hn::Vec<ByteTag>;
inline constexpr int kByteLanes = hn::MaxLanes(ByteTag());

template <typename Vector>
HWY_INLINE Vector ByteDistance(Vector a, Vector b) {
  return hn::Or(hn::SaturatedSub(a, b), hn::SaturatedSub(b, a));
}

// The colours of kByteLanes pixels.
struct ColourVector {
  // From column `x` of row `y` on. The channels have one stride.
  static HWY_INLINE ColourVector Load(const ChannelPlanes& channels, int x, int y) {
    const ptrdiff_t offset = y * channels[0].stride + x;
    return {hn::LoadU(ByteTag(), channels[0].data + offset),
            hn::LoadU(ByteTag(), channels[1].data + offset),
            hn::LoadU(ByteTag(), channels[2].data + offset)};
  }

  // The largest of the three channels' differences.
  HWY_INLINE ByteVector DistanceTo(const ColourVector& other) const {
    return hn::Max(hn::Max(ByteDistance(first, other.first), ByteDistance(second, other.second)),
                   ByteDistance(third, other.third));
  }

  ByteVector first, second, third;
};

}  // namespace lumiset
