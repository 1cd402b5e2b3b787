// Planes that vector kernels may read beyond.
#pragma once

#include <array>

#include "base/buffer.h"

namespace lumiset {

// The most byte lanes that a kernel of this folder takes at once.
inline constexpr int kMaxByteLanes = 32;

// Owns a plane and a margin around it. As a Plane it is the part inside the margin.
template <typename T>
class PaddedPlane : public Plane<T> {
 public:
  // `margin` is the room on either side, and above and below. Nothing is initialised.
  Status Allocate(MemContext mem, Size size, Size margin) {
    RETURN_IF_ERROR(
        whole_.Allocate(mem, {size.width + 2 * margin.width, size.height + 2 * margin.height}));
    static_cast<Plane<T>&>(*this) = whole_.Crop(Rect::At({margin.width, margin.height}, size));
    return Status::kOk;
  }

  Plane<T> WithMargin() const { return whole_; }

 private:
  PlaneBuffer<T> whole_;
};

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
