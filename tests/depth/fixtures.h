// Pictures and pools for the tests of this folder.
#pragma once

#include "parallel/parallel_engine.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {

inline PoolOwner MakePool() { return PoolOwner(ParallelEngine_Create(kProcessHeap, 4)); }

template <typename T>
TestPlane<T> Uniform(Size size, T value) {
  return TestPlane<T>::Of(size, [&](int, int) { return value; });
}

// Patches of a few related colours, with a little noise: some neighbours are alike and some not.
inline TestPlane<Pixel3> PatchyImage(Size size, uint32_t seed) {
  const auto noise = TestPlane<Pixel3>::Noise(size, seed);
  return TestPlane<Pixel3>::Of(size, [&](int x, int y) {
    const Pixel3 patch = noise.At(x / 41 * 41, y / 13 * 13);
    Pixel3 pixel;
    for (int c = 0; c < 3; ++c) {
      pixel.channel[c] =
          40 + x + patch.channel[c] % 32 + noise.At(x, y).channel[c] % 5 - x * 9 / 10;
    }
    return pixel;
  });
}

inline int ColourDistance(Pixel3 a, Pixel3 b) {
  int distance = 0;
  for (int c = 0; c < 3; ++c) distance = std::max(distance, std::abs(a.channel[c] - b.channel[c]));
  return distance;
}

// The share of a region's pixels whose value passes `test`.
template <typename T, typename Test>
double ShareIn(Plane<T> plane, const Rect& region, const Test& test) {
  const Plane<T> crop = plane.Crop(region);
  ptrdiff_t count = 0;
  for (int y : crop.Rows()) count += std::count_if(crop.Row(y), crop.Row(y) + crop.width, test);
  return static_cast<double>(count) / static_cast<double>(region.size().Area());
}

}  // namespace lumiset
