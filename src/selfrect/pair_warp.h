// Warps a pair through its rectifying homographies.
#pragma once

#include "base/buffer.h"
#include "linear_algebra/homography.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// A destination has its source's size and does not overlap it.
struct PairPlanes {
  ConstPlane8 main_in;
  Plane8 main_out;
  ConstPlane8 aux_in;
  Plane8 aux_out;

  // Of the main image, at half its size. Both are empty to warp the lumas alone.
  ConstChromaPlane chroma_in;
  ChromaPlane chroma_out;
};

// Luma is sampled bilinearly and chroma by the nearest pair; beyond its edges an image is mirrored.
// Some pixels along the edges may stay unwritten, so fill the destinations first. kUnusableScene if
// a homography reaches further outside its image than the image is long.
Status Rect_ApplyToPair(ParallelEngine* pool, MemContext context, const PairPlanes& planes,
                        const Homography& main, const Homography& aux);

}  // namespace lumiset
