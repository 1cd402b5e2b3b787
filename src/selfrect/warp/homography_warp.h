// Resamples an image through a homography. Only the corners of square blocks are mapped exactly;
// between them the displacement is interpolated in fixed point.
#pragma once

#include <cstddef>

#include "base/geometry.h"
#include "base/status.h"
#include "linear_algebra/homography.h"
#include "lumiset/records.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Chroma is never interpolated.
enum class WarpMode { kNearest = 1, kBilinear = 2 };

// The pixels that can be read around a source's luma; of chroma pairs, half as many, rounded up.
struct WarpMargins {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// `h` takes positions in `src` to positions in `dst`. The two are different images of one size and
// format: gray, NV12, NV21 or, with kNearest only, 32-bit; else kInvalidArgument. A pixel keeps its
// value if its source lies outside the readable area or on its last row or column, and so may the
// pixels near it. A homography that moves all four corners by the same whole pixels, after
// rounding, is a plain copy of the overlap. Without a pool, a temporary one is used.
Status WarpImage_Parallel(ParallelEngine* pool, const ImageDescriptor& src,
                          const ImageDescriptor& dst, const Homography& h, WarpMode mode,
                          const WarpMargins& margins = {});

// What the plan of an arena sets aside for one warp.
size_t WarpWorkSize(Size size);

// The rectangle around the source positions of a destination's corners.
Rect WarpBounds(const Homography& h, Size size);

// The margin on every side that holds those bounds with two pixels to spare.
int WarpBorderMargin(Size size, const Rect& bounds);

}  // namespace lumiset
