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

// The mean of each 2 x 2 block, rounded half up; for chroma, of each byte of a pair apart. An odd
// last row or column of the source is not read.
Status VideoDownscale_Luma2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status VideoDownscale_Chroma2x(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst);

// Pairs from every second sample of every second row of two planes, without averaging.
void VideoDownscale_ChromaPlanes(ConstPlane8 first, ConstPlane8 second, ChromaPlane dst);

// Doubles `src` into `dst`, which has twice its size or one more row or column: the luma with the
// pixel centres aligned (weights 3/4 and 1/4 each way), the chroma with its samples on the even
// rows and columns and rounded means between them. A band of source rows writes the rows that
// DoubledRows gives it; the Rows forms write the given rows of `dst`.
Status VideoUpsample_Luma2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
void VideoUpsample_Luma2xBand(ConstPlane8 src, Plane8 dst, RowRange source_rows);
void VideoUpsample_Luma2xRows(ConstPlane8 src, Plane8 dst, RowRange rows);

Status VideoUpsample_Chroma2x(ParallelEngine* pool, int bands, ConstChromaPlane src,
                              ChromaPlane dst);
void VideoUpsample_Chroma2xBand(ConstChromaPlane src, ChromaPlane dst, RowRange source_rows);
void VideoUpsample_Chroma2xRows(ConstChromaPlane src, ChromaPlane dst, RowRange rows);

// The chroma doubling again, with the first byte of each pair going to `first` and the second to
// `second`. The pairs are first taken apart into the upper and lower half of `scratch`, which has
// the width of `src` and twice its height. A band doubles both halves.
Status VideoUpsample_ChromaToPlanes(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                    Plane8 first, Plane8 second, Plane8 scratch);
void VideoUpsample_ChromaToPlanesBand(ConstPlane8 src_first, ConstPlane8 src_second, Plane8 first,
                                      Plane8 second, RowRange source_rows);
void VideoUpsample_ChromaToPlanesRows(ConstPlane8 src_first, ConstPlane8 src_second, Plane8 first,
                                      Plane8 second, RowRange rows);

// Doubles `half` into a frame. `scratch` serves a planar one, as above.
Status VideoEngine_UpsampleToOutput(ParallelEngine* pool, const Layer& half, Plane8 scratch,
                                    const ImageDescriptor& out);

}  // namespace lumiset
