// Small whole-plane operations that several of the renderer's stages use.
#pragma once

#include <array>

#include "base/buffer.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// How many bands the renderer asks of a filter, unless a stage says otherwise.
inline constexpr int kDofBands = 8;
inline constexpr int kDofFineBands = 16;

using ByteTable = std::array<uint8_t, 256>;

// dst = table[src].
Status MapThroughTable(ParallelEngine* pool, ConstPlane8 src, const ByteTable& table, Plane8 dst);

// CopyPlane in bands.
Status CopyPlane_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst);

constexpr bool IsTwice(Size large, Size small) {
  return large == Size{2 * small.width, 2 * small.height};
}

// Bilinear, between any two sizes.
Status Rescale(ParallelEngine* pool, ConstPlane8 src, Plane8 dst);

// Allocates all of the planes, or fails.
template <typename... Planes>
Status AllocatePlanes(MemContext context, Size size, Planes&... planes) {
  const bool all = ((planes.Allocate(context, size) == Status::kOk) && ...);
  return all ? Status::kOk : Status::kOutOfMemory;
}

}  // namespace lumiset
