// How much of a corner each pixel is, from the structure tensor of the gradients around it.
#pragma once

#include "base/buffer.h"

namespace lumiset {

inline constexpr int kMaxCornerBlockSize = 45;  // the sums of a larger one overflow

enum class CornerMeasure {
  kMinEigenvalue,
  kHarris,  // scaled by 2^-18 for a block size of 3, and by about block_size^-4 in general
};

struct ResponseParams {
  int block_size = 3;  // an even one acts as the next odd one
  CornerMeasure measure = CornerMeasure::kHarris;
  double harris_k = 0.04;
};

// Sums the products of the Sobel derivatives over a block around each pixel and writes the measure
// of that tensor, truncated. Beyond the edges, blocks of 3 mirror the products and others repeat
// them. `response` has the image's size.
Status CornerResponse(MemContext context, ConstPlane8 image, Plane<int32_t> response,
                      const ResponseParams& params);

}  // namespace lumiset
