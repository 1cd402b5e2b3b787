// Filling and measuring the connected region of one value around a seed.
#pragma once

#include "base/buffer.h"
#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

enum class Connectivity { kFour = 4, kEight = 8 };

// The bounding box is inclusive on all four sides.
struct FloodFillStats {
  int count = 0;
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// A filled run whose neighbours are still to be looked at, and the run that it was found from.
struct FloodSpan {
  int y;
  int left;  // inclusive, as is right
  int right;
  int parent_left;
  int parent_right;
  int to_parent;  // 1 if the parent lies below, -1 if above
};

// A fill's working memory. It starts empty and grows as needed; keep one for a series of fills.
using SpanQueue = Buffer<FloodSpan>;

// Gives `value` to the seed's region. kInvalidArgument, with nothing changed, if the seed is
// outside the image or has that value already; kOutOfMemory, with the fill unfinished, if the queue
// cannot grow. `stats` may be null.
Status FloodFill_Scanline(Plane8 image, Point seed, uint8_t value, Connectivity connectivity,
                          SpanQueue& queue, FloodFillStats* stats = nullptr);

// The same, also counting the filled pixels (the seed among them) at which a mask is not 0.
Status FloodFill_CountMask(Plane8 image, ConstPlane8 mask, Point seed, uint8_t value,
                           Connectivity connectivity, SpanQueue& queue, FloodFillStats& stats,
                           int& mask_count);
Status FloodFill_CountTwoMasks(Plane8 image, ConstPlane8 mask_a, ConstPlane8 mask_b, Point seed,
                               uint8_t value, Connectivity connectivity, SpanQueue& queue,
                               FloodFillStats& stats, int& count_a, int& count_b);

}  // namespace lumiset
