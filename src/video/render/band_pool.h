// How the renderer's stages are spread over its pool. No picture depends on it.
#pragma once

#include "base/geometry.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

inline constexpr int kVideoBands = 8;

// The pool for a stage whose largest plane has this size, or null for the calling thread. A stage
// takes about a tenth of a millisecond a megapixel, and waking the workers for less costs more than
// it saves; on a busy system each such wait also risks the frame's deadline.
inline ParallelEngine* PoolFor(ParallelEngine* pool, Size size) {
  constexpr size_t kLeastPixels = size_t{1} << 20;
  return size.Area() >= kLeastPixels ? pool : nullptr;
}

}  // namespace lumiset
