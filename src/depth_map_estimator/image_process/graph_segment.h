// Graph-based segmentation: pixels are joined along edges of rising weight while an edge is no
// heavier than the variation already inside both regions plus a bias that shrinks as they grow.
#pragma once

#include <span>
#include <vector>

#include "base/buffer.h"
#include "base/plane.h"
#include "depth_map_estimator/image_process/seg_universe.h"

namespace lumiset {

// The most labels that a segmentation hands out; later regions share the last.
inline constexpr int kMaxSegmentLabel = 99998;
inline constexpr int kLargestRegions = 6;

// In integers, along the right and lower neighbour of each pixel, weighted by the size of the
// colour's second difference across them. Writes 1 to 6 into the pixels of the six largest
// regions, largest first, and 0 elsewhere. Returns the next free label (1 + the regions, at most
// kMaxSegmentLabel), or 0 for lack of memory.
int GraphSeg_SegmentLargest(MemContext context, Plane<const Pixel3> image, Plane8 mask, int k);

struct SegEdge {
  float weight = 0;
  int a = 0;
  int b = 0;
};

// Ascending by weight.
void SegEdge_Sort(std::span<SegEdge> edges);

// Sorts the edges and joins along them, with `c` as the bias of a region of one pixel.
Status Seg_SegmentGraph(MemContext context, int vertices, std::span<SegEdge> edges, float c,
                        SegUniverse& universe);

// Filters the rows by an even kernel (kernel[0] at the centre, each other tap on both sides),
// repeating the edge values, and writes the result transposed into `dst`.
void Seg_ConvolveEven(Plane<const float> src, Plane<float> dst, std::span<const float> kernel);

// A Gaussian of `sigma` pixels (at least 0.01) along rows and columns.
Status Seg_Smooth(MemContext context, Plane<const float> src, Plane<float> dst, float sigma);

// Smooths each of the 1 or 3 interleaved channels of an 8-bit image in place, rounding.
Status Seg_SmoothImage8(MemContext context, Plane8 bytes, int channels, float sigma);

// Smooths a map in place, divides it by `scale` and holds it to 0.001 .. 0.95.
Status Seg_NormalizedSmooth(MemContext context, Plane<float> map, float sigma, float scale);

struct SegComponent {
  int pixels = 0;
  uint8_t marker = 255;
  int index = 0;  // in the raster order of the components' first pixels
};

struct Segmentation {
  std::vector<SegComponent> components;
  PlaneBuffer<int32_t> roots;  // of each pixel's component
};

// In floating point, after smoothing each of the up to three planes by `sigma`: four edges to a
// pixel (right, down, down-right and up-right), weighted by the distance of the smoothed values.
// Components smaller than `min_size` are then joined to a neighbour along the sorted edges.
Status Seg_SegmentImage(MemContext context, std::span<const ConstPlane8> planes, int min_size,
                        float sigma, float c, Segmentation& result);

}  // namespace lumiset
