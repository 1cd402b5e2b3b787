// A colour image split into padded planes of its channels, which vector kernels may read beyond.
#pragma once

#include <array>

#include "base/padded_plane.h"

namespace lumiset {

// The most byte lanes that a kernel of this folder takes at once.
inline constexpr int kMaxByteLanes = 32;

// A colour image with a plane for each channel.
using ChannelPlanes = std::array<PaddedPlane<uint8_t>, 3>;

// Fills row `y` of the channels, which may lie in their margin.
inline void SplitChannels(const Pixel3* __restrict pixels, const ChannelPlanes& channels, int y) {
  uint8_t* __restrict first = channels[0].Row(y);
  uint8_t* __restrict second = channels[1].Row(y);
  uint8_t* __restrict third = channels[2].Row(y);
  const int width = channels[0].width;
  for (int x = 0; x < width; ++x) {
    first[x] = pixels[x].channel[0];
    second[x] = pixels[x].channel[1];
    third[x] = pixels[x].channel[2];
  }
}

}  // namespace lumiset
