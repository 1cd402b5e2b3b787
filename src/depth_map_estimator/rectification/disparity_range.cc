/*
 * Measures a disparity range from matched features by counting their disparities in a histogram
 * and sliding a window of five bins over it. The first window with enough matches sets the lower
 * end and the last one sets the upper end, so a few stray matches have no effect. The range passed
 * in supplies any end for which no such window is found.
 */
#include "depth_map_estimator/rectification/disparity_range.h"

#include <numeric>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kClusterRadius = 2;
// The first window covers bins 1 to 5. For an even width, bins 0 and `width`, where disparities
// out of range are gathered, thus lie outside all windows.
constexpr int kFirstCentre = 3;
constexpr int kUpperCluster = 3;

template <typename DisparityOf>
void MeasureRange(MemContext context, std::span<const SurfMatch> matches, int width,
                  int lower_cluster, DisparityRange& range, const DisparityOf& disparity_of) {
  Buffer<int32_t> histogram;
  if (histogram.AllocateZeroed(context, width + 1) != Status::kOk) {
    range = {};
    return;
  }
  const int half = width / 2;
  for (const SurfMatch& match : matches) {
    // Bin `half` stands for a disparity of 0; the clamp keeps the index within 0..width.
    ++histogram[std::clamp(Saturate<int>(disparity_of(match)), -half, half) + half];
  }
  bool lower_found = false;
  for (int centre = kFirstCentre; centre <= width - kFirstCentre; ++centre) {
    const int32_t* bin = &histogram[centre];
    const int cluster = std::accumulate(bin - kClusterRadius, bin + kClusterRadius + 1, 0);
    // The exchange lets just the first cluster set the lower end, while the upper end below moves
    // on with each later one. At a width of 320, six matches at disparity 10 fill bin 170; centres
    // 168 to 172 see them, giving -10 and 30, and the final step makes that -10..29.
    if (cluster >= lower_cluster && !std::exchange(lower_found, true)) {
      range.min = centre - half - kRangeMargin;
    }
    if (cluster >= kUpperCluster) range.max = centre - half + kRangeMargin;
  }
  // An end that is left over from an earlier attempt would otherwise drift further with each.
  range.min = std::clamp(range.min, -width, width);
  // Both ends are inclusive, hence the 1 taken off: -50..50 becomes -50..13, which is 64 levels. A
  // reversed range stays reversed.
  range.max = range.min + std::clamp(range.Span(), -width, kMaxDisparities) - 1;
}

}  // namespace

void DisparityRange_FromMatches(MemContext context, std::span<const SurfMatch> matches, int width,
                                DisparityRange& range) {
  MeasureRange(context, matches, width, 3, range,
               [](const SurfMatch& match) { return match.x0 - match.x1; });
}

void DisparityRange_FromRectifiedMatches(MemContext context, std::span<const SurfMatch> matches,
                                         const HomographyPair& homographies, int width,
                                         DisparityRange& range) {
  // A cluster of three to five matches can move the upper end here but not the lower one.
  MeasureRange(context, matches, width, 6, range, [&](const SurfMatch& match) {
    return HomographyApply(homographies.first, {match.x0, match.y0}).x -
           HomographyApply(homographies.second, {match.x1, match.y1}).x;
  });
}

}  // namespace lumiset
