/*
 * Derives thresholds from histograms and rewrites the map with them in place. ConvertDisparities
 * takes values in which larger is nearer and leaves levels in which smaller is nearer, the sense
 * that CutNearOutliers relies on. The functions that take a TrustedMap use one flat index for its
 * planes, which must therefore be packed.
 */
#include "cvp/post_process/levels.h"

#include <algorithm>

#include "base/histogram.h"

namespace lumiset {

int ConvertDisparities(const TrustedMap& map, uint32_t max_disparity) {
  const Histogram histogram = Histogram::Of(map.values);
  const int count = map.PixelCount();
  const int near_end = histogram.FirstExceeding(count / 10, 255, 1).value_or(255);
  const int far_end = histogram.FirstExceeding(count / 100, 1, 254).value_or(0);
  // max_disparity must not be 0. With 64 the step is 3, so disparity 50 becomes 255 - 150 = 105;
  // in eight bits the complement below is that subtraction.
  const int step = 255 / max_disparity;
  for (int i = 0; i < count; ++i) {
    const int disparity = map.values.data[i];
    if (disparity < far_end) map.validity.data[i] = kInvalid;
    map.values.data[i] = ~(step * disparity);
  }
  return std::max(0, 255 - step * near_end);
}

int CutNearOutliers(const TrustedMap& map, int near_level, float invalid_share, int rotation) {
  const int count = map.PixelCount();
  Histogram histogram;
  for (int i = 0; i < count; ++i)
    histogram.bins[map.values.data[i]] += map.validity.data[i] == kValid;
  if (rotation == 3) histogram.bins[0] = 0;
  const auto valid_part = [&](int divisor) {
    return static_cast<uint32_t>(static_cast<float>(count / divisor) * (1 - invalid_share));
  };

  const bool is_reference_level = near_level == (rotation == 3 ? 250 : 220);
  // A near_level of 100 starts the search at 75; the reference level starts it at 15 instead.
  const int start = is_reference_level ? 15 : 3 * near_level / 4;
  const int fallback = is_reference_level ? 20 : near_level;
  int nearest = histogram.FirstExceeding(valid_part(30), start, 254).value_or(fallback);
  int farthest = histogram.FirstExceeding(valid_part(40), 254, 1).value_or(200);
  if (farthest < nearest) {
    nearest = 20;
    farthest = 220;
  }
  for (int i = 0; i < count; ++i) {
    if (map.values.data[i] < nearest) map.Distrust(i);
  }
  return farthest;
}

void ClipRange(Plane8 map) {
  constexpr int kLowering = 5;
  const Histogram histogram = Histogram::Of(map);
  const uint32_t tail = map.size().Area() / 32;
  const int low = histogram.FirstExceeding(tail, 0, 255).value_or(255);
  const int high = histogram.FirstExceeding(tail, 255, 0).value_or(0);
  for (int y : map.Rows()) {
    std::transform(map.Row(y), map.Row(y) + map.width, map.Row(y), [=](int value) {
      // With low 40 and high 200, levels 10, 100 and 250 become 35, 95 and 195.
      return std::max(std::max(std::min(value, high), low) - kLowering, 0);
    });
  }
}

Status EqualizeHistogram(std::span<uint8_t> values) {
  if (values.empty()) return Status::kNullArgument;
  Histogram histogram;
  for (uint8_t value : values) ++histogram.bins[value];
  LevelTable table;
  uint64_t share = 0;  // in Q16
  for (int level = 0; level < 256; ++level) {
    // The shift needs 64 bits once a bin holds 65536 pixels. Two levels with half the pixels each
    // bring the share to 32768 and 65536, so they map to 128 and to 256 capped at 255.
    share += (uint64_t{histogram.bins[level]} << 16) / values.size();
    table[level] = std::min<uint64_t>(share >> 8, 255);
  }
  for (uint8_t& value : values) value = table[value];
  return Status::kOk;
}

}  // namespace lumiset
