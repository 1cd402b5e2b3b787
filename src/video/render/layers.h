// The reduced copies of a frame on which the blur is made, and the ways down to them and back up.
// Halving rounds sizes down; doubling repeats a last row or column where that has lost one.
#pragma once

#include "base/buffer.h"
#include "lumiset/records.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// The bytes of a chroma pair are in the frame's order, whatever that is.
struct Layer {
  Status Allocate(MemContext context, Size size) {
    RETURN_IF_ERROR(luma.Allocate(context, size));
    return chroma.Allocate(context, size.Halved());
  }

  PlaneBuffer<uint8_t> luma;
  PlaneBuffer<ChromaPair> chroma;
};

// Halves an NV12, NV21 or YV12 frame twice.
Status VideoEngine_Downscale(ParallelEngine* pool, const ImageDescriptor& frame, const Layer& half,
                             const Layer& quarter);

// Pairs from every second sample of every second row of two planes, without averaging.
void VideoDownscale_ChromaPlanes(ConstPlane8 first, ConstPlane8 second, ChromaPlane dst);

Status VideoUpsample_Layer(ParallelEngine* pool, const Layer& src, const Layer& dst);

// Doubles `half` into a frame. `scratch` is at least as large as its chroma.
Status VideoEngine_UpsampleToOutput(ParallelEngine* pool, const Layer& half, Plane8 scratch,
                                    const ImageDescriptor& out);

}  // namespace lumiset
