// Corners from all over an image, so that no one textured patch decides the rectification.
#pragma once

#include <vector>

#include "parallel/parallel_engine.h"
#include "selfrect/corners/select.h"

namespace lumiset {

// Corners nearer than this to an edge are left out.
inline constexpr int kCornerEdgeMargin = 10;

// At most 20 corners from each cell of a 6 x 6 grid, cell after cell. With a pool each quadrant is
// searched by itself, which gives slightly different corners.
Status FindSpreadCorners(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                         std::vector<CornerRecord>& corners);

// The bytes that it may take from an arena.
size_t SpreadCornersWorkSize(Size size);

}  // namespace lumiset
