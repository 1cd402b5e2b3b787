// Mixing two images by a plane of weights. The output may be either of the two.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// From `a` at weight 0 to `b` at 255. The weights add up to 255 but the sum is divided by 256, so
// values above 128 come out one darker.
constexpr uint8_t BlendBytes(uint8_t a, uint8_t b, uint8_t weight) {
  return static_cast<uint16_t>(a * (255 - weight) + b * weight + 128) >> 8;
}

// out = BlendBytes(a, b, weights).
Status BlendByMask(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 out,
                   ConstPlane8 weights);

// The same for chroma. `weights` has the size of the luma; its even rows and columns are read.
Status BlendChromaByMask(ParallelEngine* pool, int bands, ConstChromaPlane a, ConstChromaPlane b,
                         ChromaPlane out, ConstPlane8 weights);

}  // namespace lumiset
