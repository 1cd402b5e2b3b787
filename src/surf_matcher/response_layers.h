// Detection on layers of responses that cover the whole image. These points get no descriptors.
#pragma once

#include "surf_matcher/detector.h"

namespace lumiset {

// The responses of one filter at every `step`th pixel; 0 where the filter leaves the image.
struct ResponseLayer {
  int step = 0;
  HessianFilter filter;
  PlaneBuffer<int32_t> responses;
  PlaneBuffer<bool> signs;  // whether the trace is not negative
};

Status ResponseLayer_Create(MemContext context, Size image_size, int step, HessianFilter filter,
                            ResponseLayer& layer);
void FastHessian_ComputeLayer(IntegralPlane integral, ResponseLayer& layer);

// Frees the planes; the layer can be created again.
void ResponseLayer_Release(ResponseLayer& layer);

// At the cell that holds pixel `at` of the image; 0 and false outside the layer.
int32_t ResponseLayer_GetResponse(const ResponseLayer& layer, Point at);
bool ResponseLayer_GetLaplacian(const ResponseLayer& layer, Point at);

// Refers to an integral image of the caller's.
struct FastHessian {
  static constexpr int kMaxOctaves = 5;

  MemContext context = kProcessHeap;
  IntegralPlane integral;
  int octaves = 0;
  int step = 0;  // of the first octave
  int32_t threshold = 0;
  std::array<ResponseLayer, 1 + 2 * kMaxOctaves> layers;
  int layer_count = 0;
};

// Brings the octaves into 1 to kMaxOctaves, and the step to at least 1.
FastHessian FastHessian_Create(MemContext context, IntegralPlane integral, int octaves, int step,
                               int32_t threshold);

// Computes three layers for the first octave and two for each further one, and gives the peaks of
// the second layer that reach the threshold.
Status FastHessian_DetectLayered(FastHessian& hessian, SurfPoints& points);

// Computes one layer, whose filter grows with the image, and gives its peaks to the pixel.
Status FastHessian_DetectSingleLayer(FastHessian& hessian, SurfPoints& points);

}  // namespace lumiset
