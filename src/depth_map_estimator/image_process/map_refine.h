// Drivers that refine a disparity map along the edges of its colour image, and small operations on
// maps. In the maps that these refine, levels at or above a validity threshold are holes.
#pragma once

#include "base/buffer.h"
#include "base/geometry.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// At half the size: the valid levels are inverted (255 - v) and the holes set to 205, then the map
// is solved along the guide's edges with a confidence of almost 1 at valid pixels and almost 0 at
// holes, median-filtered and smoothed, and doubled back into every pixel of `map`. The threshold is
// 160 for a guide whose longer side exceeds 1.5 times its shorter, else 200. The guide is any
// format that Image_ResizeToBGR takes, of the map's size.
Status DepthMap_RefineHalf(MemContext context, Plane8 map, const ImageDescriptor& guide);

// The same at full size and without inverting: kFailure when less than a tenth of the map is
// valid. Otherwise its border takes its inner neighbours, holes are filled by HoleFill_RunLength,
// and the map is solved, median-filtered and smoothed twice. The guide is BGR24 of the map's size.
Status DepthMap_RefineFull(MemContext context, Plane<const Pixel3> guide, Plane8 map);

// A placeholder of a refinement: takes the map through 32-bit values and back, which changes
// nothing. kInvalidArgument when the sizes differ, kUnsupportedFormat for a mode other than 0.
Status DepthMap_RefineStub(MemContext context, Plane<const Pixel3> guide, Plane8 map, int mode);

// Whether the map's level that 2 % of its pixels lie above exceeds by more than 1 the mean of the
// map at `at` and the up to four pixels two steps away from it. The first three bytes of the map
// keep the answer given, which changes only once the other answer has held for 10 calls.
bool DepthMap_FocusSpreadHysteresis(Plane8 map, Point at);

// Each value becomes 0.8 of itself and 0.2 of a mean of `other` over the 7 x 7 pixels around it,
// in which a neighbour weighs the less, the more `other_guide` there differs from `guide` at the
// pixel. Rounded. The planes have one size, and `map` is not `other`.
void Map_GuidedBlend7(Plane8 map, ConstPlane8 guide, ConstPlane8 other, ConstPlane8 other_guide);

}  // namespace lumiset
