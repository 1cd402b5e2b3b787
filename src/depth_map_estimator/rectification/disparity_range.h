// The range of disparities to search, from the features that were matched.
#pragma once

#include <span>

#include "base/buffer.h"
#include "base/surf_match.h"
#include "epipolar_rectify/camera_pair.h"

namespace lumiset {

inline constexpr int kMaxDisparities = 64;

// How far a range reaches beyond the features that it was measured from.
inline constexpr int kRangeMargin = 18;

// Main minus auxiliary position; both ends inclusive.
struct DisparityRange {
  int min = 0;
  int max = 0;

  constexpr int Span() const { return max - min; }
  constexpr bool operator==(const DisparityRange&) const = default;
};

// Moves each end of `range` to the margin beyond the outermost cluster of three matches, if there
// is one, and then the upper end down by one or to kMaxDisparities levels. Without memory it is
// 0..0.
void DisparityRange_FromMatches(MemContext context, std::span<const SurfMatch> matches, int width,
                                DisparityRange& range);

// The same after rectification. The lower end needs a cluster of six.
void DisparityRange_FromRectifiedMatches(MemContext context, std::span<const SurfMatch> matches,
                                         const HomographyPair& homographies, int width,
                                         DisparityRange& range);

}  // namespace lumiset
