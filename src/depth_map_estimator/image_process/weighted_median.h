// A median of labels whose weights follow the colour guided filter's kernel: neighbours that
// resemble the centre, as the guide's local statistics see it, count for more.
#pragma once

#include <array>

#include "base/plane.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// All planes have the label map's size.
struct WeightedMedianGuide {
  // Of the guide's channels in each window: (0, 0), (0, 1), (0, 2), (1, 1), (1, 2) and (2, 2).
  std::array<Plane<const float>, 6> covariance;
  std::array<Plane<const float>, 3> channels;
  std::array<Plane<const float>, 3> means;
};

// Writes the weighted median of the labels around each pixel of `rows` that lies `radius` or more
// from the left and right edges. Labels are counted in pairs (bins of two levels), and each result
// is the odd level of its bin. A pixel whose guide has a covariance of almost no trace is skipped.
void WeightedMedian_Band(const WeightedMedianGuide& guide, int radius, ConstPlane8 labels,
                         Plane8 out, RowRange rows);

// All rows `radius` or more from the top and bottom, in four bands that meet where the
// four-processor worker has always split them.
Status WeightedMedian_Filter(ParallelEngine* pool, const WeightedMedianGuide& guide, int radius,
                             ConstPlane8 labels, Plane8 out);

}  // namespace lumiset
