// 3 x 3 derivatives of an image that is mirrored at its edges.
#pragma once

#include "base/plane.h"
#include "filters/mirror_pad.h"

namespace lumiset {

// Central differences of row `y`, each smoothed across its direction by (kSide, kCentre, kSide).
template <int kSide, int kCentre>
void GradientRow(ConstPlane8 image, int y, int16_t* __restrict dx, int16_t* __restrict dy) {
  const uint8_t* above = image.Row(MirrorIndex(y - 1, image.height));
  const uint8_t* row = image.Row(y);
  const uint8_t* below = image.Row(MirrorIndex(y + 1, image.height));
  const auto differentiate = [&](int left, int x, int right) {
    const int falling = below[right] - above[left];
    const int rising = above[right] - below[left];
    dx[x] = static_cast<int16_t>(kSide * (falling + rising) + kCentre * (row[right] - row[left]));
    dy[x] = static_cast<int16_t>(kSide * (falling - rising) + kCentre * (below[x] - above[x]));
  };
  const int width = image.width;
  for (int x = 1; x < width - 1; ++x) differentiate(x - 1, x, x + 1);
  for (int x : {0, width - 1}) {
    differentiate(MirrorIndex(x - 1, width), x, MirrorIndex(x + 1, width));
  }
}

}  // namespace lumiset
