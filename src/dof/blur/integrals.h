// The integral images from which a weighted mean over any disk is read.
#pragma once

#include <array>

#include "base/buffer.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Of an image with `margin` more pixels on every side: entry (x, y) is the sum over all that lies
// above and left of (x - margin, y - margin). The sums wrap around, but their differences are exact
// as long as the sum over one disk fits.
template <int kChannels>
struct Integrals {
  int margin = 0;
  Plane<uint32_t> weight_sum;
  std::array<Plane<uint32_t>, kChannels> value_sums;  // of weight times value

  // In elements, and the same for all planes.
  int Stride() const { return weight_sum.width; }

  // The position of a pixel in any of the planes.
  ptrdiff_t PositionOf(int x, int y) const { return ptrdiff_t{y + margin} * Stride() + x + margin; }
};

struct IntegralImages {
  // Lays the planes out for working images of `luma_size`. The memory is kept if it suffices.
  Status Allocate(Size luma_size, int luma_margin, int chroma_margin);

  Integrals<1> luma;
  Integrals<2> chroma;
  Buffer<uint32_t> storage;
};

// products = luma * weights, and the same for each sample of a pair, into a plane for each. In
// strips of at most eight.
Status DofLayer_WeightLuma_Parallel(ParallelEngine* pool, int bands, ConstPlane8 luma,
                                    Plane<const int16_t> weights, Plane<uint32_t> products);
Status DofLayer_WeightChroma_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane chroma,
                                      Plane<const int16_t> weights,
                                      const std::array<Plane<uint32_t>, 2>& products);

// Fills the integral images from the working images and a weight for each luma pixel. Beyond the
// image luma weighs nothing, while chroma is mirrored.
Status DofRenderer_BuildIntegrals(MemContext context, ParallelEngine* pool, ConstPlane8 luma,
                                  ConstChromaPlane chroma, Plane<const int16_t> weights,
                                  const IntegralImages& out);

}  // namespace lumiset
