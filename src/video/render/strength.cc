/*
 * Turns depth levels into blur strengths. FocusExtents::Of measures the scene on both sides of the
 * focus, the strength map stores distances from it, and the table from VideoEngine_BuildBlurLut
 * turns those into strengths. The temporal blend then mixes in the previous frame with integer
 * weights.
 */
#include "video/render/strength.h"

#include <algorithm>

#include "base/saturate.h"
#include "video/render/settings.h"

namespace lumiset {
namespace {

constexpr int kWeightBits = 7;
constexpr int kWholeWeight = 1 << kWeightBits;
constexpr int kTopAtLevelZero = 64;  // the strength that ends the ramp at level 0; 255 at 100
constexpr int kSixteenthBits = 4;

}  // namespace

FocusExtents FocusExtents::Of(const DepthEstimate& estimate, int focus) {
  const Percentiles range = estimate.range;
  const auto extent = [&](int levels) {
    // Over a range of 40 to 200 with a scale of 240, 120 levels count as 180; a scale below the
    // range shrinks nothing.
    return std::max(levels, estimate.range_scale * levels / (range.high - range.low));
  };
  focus = std::clamp(focus, range.low, range.high);
  return {focus, extent(range.high - focus), extent(focus - range.low)};
}

void VideoEngine_StrengthMap(ConstPlane8 map, Plane8 out, const FocusExtents& extents,
                             int cap_sixteenths) {
  // The setter takes any cap, so the product is made in 64 bits.
  const int cap = ClampToByte(int64_t{extents.Radius()} * cap_sixteenths >> kSixteenthBits);
  // With 90 levels below and 60 above this is 192, or 1.5 in 128ths, so a distance of 40 counts as
  // 60.
  const int stretch =
      std::clamp(extents.below * kWholeWeight / std::max(extents.above, 1), kWholeWeight, 255);
  LevelTable distances;
  for (int level = 0; level < 256; ++level) {
    const int beyond = level - extents.focus;
    distances[level] = beyond > 0 ? ClampToByte(RoundShift(beyond * stretch, kWeightBits))
                                  : std::min(-beyond, cap);
  }
  MapLevels(map, out, distances);
}

LevelTable VideoEngine_BuildBlurLut(int level, int radius, float far_margin, float near_margin) {
  const int top = kTopAtLevelZero + level * (255 - kTopAtLevelZero) / kMaxBlurLevel;
  const int start = std::min(static_cast<int>(radius * near_margin), 254);
  const int end = std::min(radius - static_cast<int>(radius * far_margin), 256);
  LevelTable table;
  // The margins can meet, as at a half each; the test against end then also keeps the division
  // from a zero.
  for (int i = start + 1; i < 256; ++i)
    table[i] = i < end ? (i - start) * top / (end - start) : top;
  // This reads table[start + 1], so it must follow the ramp.
  for (int i = 0; i <= start; ++i) table[i] = i * table[start + 1] / (start + 1);
  return table;
}

void VideoMap_TemporalBlend(Plane8 current, ConstPlane8 previous, float weight) {
  const uint8_t own = static_cast<int>(weight * kWholeWeight);
  const uint8_t other = kWholeWeight - own;
  for (int y : current.Rows()) {
    uint8_t* row = current.Row(y);
    std::transform(row, row + current.width, previous.Row(y), row,
                   [=](uint8_t now, uint8_t before) {
                     return static_cast<uint16_t>(now * own + before * other + kWholeWeight / 2) >>
                            kWeightBits;
                   });
  }
}

}  // namespace lumiset
