// The one blur of a frame. How much of it each pixel receives is decided when it is composed.
#pragma once

#include "video/render/layers.h"
#include "video/render/settings.h"

namespace lumiset {

// Blurs `quarter` into `blurred_quarter`, repeating its edges, and doubles that into
// `blurred_half`. The modes have 5, 7 and 9 taps a side for the luma, and 3, 3 and 5 for the
// chroma.
// Row sums come from `scratch`.
Status VideoEngine_BlurLayers(MemContext scratch, ParallelEngine* pool, BlurMode mode,
                              const Layer& quarter, const Layer& blurred_quarter,
                              const Layer& blurred_half);

}  // namespace lumiset
