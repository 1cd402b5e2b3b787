// Enlargements by 2. Each side of the destination is twice the source's or one more, in which case
// the last column or row is repeated; other sizes give kInvalidArgument. They allocate nothing.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// Bilinear with the pixel centres aligned: weights 3/4 and 1/4 each way, rounded once.
Status Upscale2xBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);

// The source's samples land on the even rows and columns, with rounded means between them.
Status Upscale2xLinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status Upscale2xLinearUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                  ChromaPlane dst);

// Row y of the same enlargements, `width` elements long, for callers that split the rows their own
// way. The sizes are not checked here.
void Upscale2xBilinear_Row(ConstPlane8 src, int y, uint8_t* out, int width);
void Upscale2xLinear_Row(ConstPlane8 src, int y, uint8_t* out, int width);
void Upscale2xLinearUV_Row(ConstChromaPlane src, int y, ChromaPair* out, int width);

}  // namespace lumiset
