// The pixels of a picture, grouped by place and colour into the vertices of a sparse grid.
#pragma once

#include "depth/solver/sparse_matrix.h"

namespace lumiset {

// A vertex is the pixels of one square block whose luma and two chroma values fall into one cell.
// Vertices are numbered block by block in raster order, and within a block by their first pixel.
struct BilateralGrid {
  int VertexCount() const { return links.Rows(); }

  int block_size = 0;
  int chroma_step = 0;             // the one that was settled on
  PlaneBuffer<int32_t> vertex_of;  // for each pixel

  // Each vertex with itself, with the same cell in the four blocks around it, and with the six
  // cells around its own in the same block.
  SparsePattern links;
};

// Fills `grid` from the process heap. `chroma` has a pair for each pixel or for each 2 x 2 block.
// If `chroma_step` gives far from 50,000 to 100,000 vertices, it is changed once towards that.
// kInvalidArgument for other planes, a step below 1, or a spatial size outside [2, 255].
Status BilateralGrid_Init(ParallelEngine* pool, ConstPlane8 luma, ConstChromaPlane chroma,
                          int spatial_size, int luma_step, int chroma_step, BilateralGrid& grid);

}  // namespace lumiset
