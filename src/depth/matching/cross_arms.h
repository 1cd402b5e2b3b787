// Support regions: each pixel has a cross of four arms that stop at colour edges.
//
// Its vertical-first region is the union of the vertical arms of the pixels on its horizontal arms,
// and its horizontal-first region the reverse.
#pragma once

#include "base/buffer.h"
#include "depth/matching/params.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Lengths in pixels, not counting the anchor. No arm leaves the image.
struct CrossArms {
  Status Allocate(MemContext mem, Size size);
  Size size() const { return left.size(); }

  PlaneBuffer<uint8_t> left, right, up, down;
};

// Fills `arms`, which have the image's size.
Status GrowCrossArms(ParallelEngine* pool, MemContext mem, Plane<const Pixel3> image,
                     const ArmLimits& limits, const CrossArms& arms);

// Shortens by `amount` the arms that are at least that long.
void StereoPlanes_SubtractAbove(const CrossArms& src, const CrossArms& dst, int amount,
                                RowRange rows);

// Makes every arm at least `margin` long, except within `margin` of the border. May work in place.
void ArmFloorCopy_Rows(const CrossArms& src, const CrossArms& dst, int margin, RowRange rows);

// Counts the pixels of each vertical-first region.
Status CountSupport(ParallelEngine* pool, const CrossArms& arms, Plane<uint16_t> counts);

}  // namespace lumiset
