// Canny's edge detector.
#pragma once

#include "filters/strips.h"

namespace lumiset {

enum class GradientNorm { kL1, kL2 };

// 255 on edges, 0 elsewhere. An edge is a ridge of 3x3 Sobel gradients above `low` that somewhere
// exceeds `high`. There are four strips at most and each finds and follows its ridges alone, so the
// result near their borders depends on their number. Work planes come from `context`.
Status CannyEdges_Parallel(MemContext context, ParallelEngine* pool, int bands, ConstPlane8 src,
                           Plane8 dst, GradientNorm norm, double low, double high);

}  // namespace lumiset
