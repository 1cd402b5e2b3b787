// Bilinear resizing between any two sizes: pixel centres aligned, Q7 weights, one rounding.
#pragma once

#include "filters/strips.h"

namespace lumiset {

// A destination column or row lies `fraction` of the way from source `index` to the next. At the
// last source column or row the fraction is 0.
struct SourcePosition {
  int index = 0;
  float fraction = 0;
};

SourcePosition SourcePositionOf(int dst_index, int src_length, int dst_length);

// The same with the fraction in Q7, from 0 to 128.
struct ResizeTap {
  int32_t index;
  int32_t weight;
};

// The geometry of a resize. It serves any number of planes of its sizes, of bytes or of pairs.
struct ResizeTable {
  Size src;
  Buffer<ResizeTap> columns;
  Buffer<ResizeTap> rows;
};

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

}  // namespace lumiset
