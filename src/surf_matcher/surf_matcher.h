// Correspondences between two gray images that differ little in scale and rotation: an upright,
// single-scale, integer form of SURF.
#pragma once

#include <span>

#include "base/buffer.h"
#include "base/surf_match.h"

namespace lumiset {

struct SurfPoint;

// Gives at most 500 matches, in the order of the first image's points. `matches` is empty if there
// are none and after a failure.
Status SurfMatcher_MatchImages(MemContext context, ConstPlane8 first, ConstPlane8 second,
                               Buffer<SurfMatch>& matches);

inline constexpr int kUnmatched = -1;

// For each point in `range` of the first set, writes the index of its partner in the second or
// kUnmatched, and counts the partners. The partner is the most alike point of the same sign within
// 192 pixels (city-block), provided that no other point of the first set is as like it.
int SurfMatcher_MatchRange(std::span<const SurfPoint> first, std::span<const SurfPoint> second,
                           RowRange range, int* partners);

}  // namespace lumiset
