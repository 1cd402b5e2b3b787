// Bilinear resizing between any two sizes: pixel centres aligned, Q7 weights, one rounding.
// The video estimator's resizer has the same weights but finds each position in double precision,
// which can round to another weight; it stays apart for that.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// A destination column or row lies between source `index` and the next, which has `weight`. At the
// source's last column or row that weight is 0.
template <typename Weight>
struct ResizeTap {
  int32_t index;
  Weight weight;
};

// The geometry of a resize. It serves any number of planes of its sizes.
template <typename Weight>
struct ResizeTableOf {
  Size src;
  Buffer<ResizeTap<Weight>> columns;
  Buffer<ResizeTap<Weight>> rows;
};

using ResizeTable = ResizeTableOf<int32_t>;  // weights from 0 to 128, for bytes and for pairs
using ResizeTableF32 = ResizeTableOf<float>;

// Replaces the table's contents. kInvalidArgument if either size is empty.
Status ResizeTable_Build(MemContext context, Size src, Size dst, ResizeTable& table);

// Planes of one size are copied, whatever the table. Others give kInvalidArgument unless the table
// was built for their sizes.
Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                               const ResizeTable& table);
Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst, const ResizeTable& table);

// The same with a table that is built for this one call.
Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst);
Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst);

// For planes of floats, with weights that are not rounded.
Status ResizeTableF32_Build(MemContext context, Size src, Size dst, ResizeTableF32& table);
Status ResizeF32_Parallel(ParallelEngine* pool, int bands, Plane<const float> src, Plane<float> dst,
                          const ResizeTableF32& table);

}  // namespace lumiset
