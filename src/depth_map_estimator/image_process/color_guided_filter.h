// Edge-preserving smoothing of planes by a colour guide: in each window the output is an affine
// function of the guide's three channels, fitted to the input by least squares.
#pragma once

#include <array>

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

// What the guide's windows say about it, worked out once for any number of planes. T is float or
// double, and its box means are those of box_mean.h: a float guide's radius is below the width and
// height, a double one's window is narrower and lower than the plane.
template <typename T>
struct ColorGuide {
  int radius = 0;
  std::array<PlaneBuffer<T>, 3> channels;  // 0 to 1
  std::array<PlaneBuffer<T>, 3> means;
  // Of the channels' covariance with eps added to its diagonal, which is symmetric: the entries
  // (0, 0), (0, 1), (0, 2), (1, 1), (1, 2) and (2, 2).
  std::array<PlaneBuffer<T>, 6> inverse;
};

template <typename T>
Status ColorGuide_Prepare(MemContext context, Plane<const Pixel3> guide, int radius, T eps,
                          ColorGuide<T>& prepared);

// `src` and `dst` have the guide's size and may be one plane. With `clamp` the output is held to
// 0..1.
template <typename T>
Status ColorGuide_Filter(MemContext context, const ColorGuide<T>& guide, Plane<const T> src,
                         Plane<T> dst, bool clamp);

// Filters `p`, of values 0 to 1, in place and holds the result to 0..1.
Status ColorGuidedFilter_F64(MemContext context, Plane<const Pixel3> guide, int radius,
                             Plane<double> p, double eps);

}  // namespace lumiset
