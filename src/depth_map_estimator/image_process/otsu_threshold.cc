/*
 * Finds the level that separates an 8-bit plane into a dark and a bright class with the greatest
 * variance between them. The histogram becomes shares of the pixel count, and one pass over the
 * levels keeps a running share and first moment of the lower class. The upper class follows by
 * subtraction from the totals, so no level needs a second sum. An empty plane or one of a single
 * level gives the default split of zeros.
 */
#include "depth_map_estimator/image_process/otsu_threshold.h"

#include <cmath>

#include "base/histogram.h"

namespace lumiset {
namespace {

constexpr double kLeastClassShare = 0.001;

}  // namespace

std::array<double, 256> Histogram_Normalized(ConstPlane8 plane) {
  const Histogram histogram = Histogram::Of(plane);
  const double count = static_cast<double>(plane.size().Area());
  std::array<double, 256> shares = {};
  if (count == 0) return shares;
  for (int level = 0; level < 256; ++level) shares[level] = histogram.bins[level] / count;
  return shares;
}

OtsuSplit Threshold_Otsu(ConstPlane8 plane) {
  const std::array<double, 256> p = Histogram_Normalized(plane);
  double total_mean = 0;
  for (int level = 0; level < 256; ++level) total_mean += level * p[level];

  OtsuSplit best;
  double best_variance = 0;
  double share = p[0];
  // Level 0 adds its share but nothing to the moment, so both sums already cover it when the loop
  // starts at 1.
  double moment = 0;
  for (int k = 1; k < 255; ++k) {
    share += p[k];
    moment += k * p[k];
    // Keeps the divisions by `share` and `1 - share` below away from zero.
    if (!(std::abs(share) > kLeastClassShare && std::abs(1 - share) > kLeastClassShare)) continue;
    const double lower = moment / share;
    const double upper = (total_mean - moment) / (1 - share);
    const double variance = share * (lower - total_mean) * (lower - total_mean) +
                            (1 - share) * (upper - total_mean) * (upper - total_mean);
    // The comparison is strict, so the lowest of equally good levels wins. With half the pixels at
    // 50 and half at 200 the total mean is 125, each level from 50 to 199 gives 0.5 * 75 * 75 * 2
    // = 5625, and the threshold stays 50.
    if (variance > best_variance) {
      best_variance = variance;
      best = {k, static_cast<uint32_t>(lower), static_cast<uint32_t>(upper)};
    }
  }
  return best;
}

}  // namespace lumiset
