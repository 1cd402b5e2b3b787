// Warps through the calibrated maps: the pair into its rectified views, and results back.
#pragma once

#include <cstdint>

#include "base/plane.h"
#include "base/status.h"
#include "calibration/maps.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// How many pixels beyond the image the 2x2 blocks reach that the map's outline points at.
int RemapMargin(const SourceMap& map, Size image);

// Whether every position of the map is finite, and its block within `margin` of the image.
bool StaysWithinMargin(const SourceMap& map, Size image, int margin);

// Each pixel of `dst`, which has the map's size, is the mean of the 2x2 block at its truncated
// position; the source is mirrored beyond its edges. The map must stay within some margin.
Status RemapGrayAvg2x2_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst,
                                const SourceMap& map);

// The same with chroma, which goes by the positions of the even rows and columns. If `margin`, the
// map's, is 0, the last pairs are repeated instead of mirrored.
Status RemapNv21Avg2x2_Parallel(ParallelEngine* pool, ConstPlane8 src_luma, Plane8 dst_luma,
                                ConstChromaPlane src_chroma, ChromaPlane dst_chroma,
                                const SourceMap& map, int margin);

// Moves the pixels of four planes to where `back_map` says that they came from. The planes have the
// map's size after a clockwise turn by `degrees`, a multiple of 90. Each pixel covers a 2x2 block,
// later ones over earlier ones, and what none covers becomes 0.
Status RemapRotate(ParallelEngine* pool, const SourceMap& back_map, int degrees, Plane8 levels,
                   Plane<int32_t> confidence, Plane8 raw_levels, Plane8 texture);

}  // namespace lumiset
