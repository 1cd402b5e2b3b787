// The two blends that make a frame. `strength` has half the frame's size.
#pragma once

#include "video/render/layers.h"

namespace lumiset {

// Mixes two half-size layers, from `sharp` at strength 0 to `blurred` at 255. `out` may be either.
Status VideoCompose_Layers(ParallelEngine* pool, const Layer& sharp, const Layer& blurred,
                           ConstPlane8 strength, const Layer& out);

// The chroma of that: each pair takes the strength at its upper left luma pixel.
Status VideoCompose_Chroma(ParallelEngine* pool, const Layer& sharp, const Layer& blurred,
                           ConstPlane8 strength, const Layer& out);

// Gives the subject its full detail back: copies each 2 x 2 block of luma whose strength is at most
// `threshold`, or 1. An odd last row or column goes with the blocks beside it.
Status VideoCompose_FinalBlend(ParallelEngine* pool, int bands, ConstPlane8 source,
                               ConstPlane8 strength, int threshold, Plane8 out);

// Some rows of that. The bands, at most 16, have an even number of rows.
void VideoCompose_FinalBlendBand(ConstPlane8 source, ConstPlane8 strength, uint8_t threshold,
                                 Plane8 out, RowRange rows);

}  // namespace lumiset
