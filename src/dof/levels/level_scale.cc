/*
 * Turns depth into blur levels in two stages. ComputeLevelScale fits a power curve to the
 * distances around the focus and derives the thresholds from it. DofLayer_LevelCurves_Parallel
 * then evaluates level, nearness and closeness for the 256 possible depths and maps the plane
 * through the three tables, so it needs a finished scale.
 */
#include "dof/levels/level_scale.h"

#include <cmath>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kMaxDistance = 127;
constexpr int kMinNearScale = 11;  // in 32nds

ByteTable LevelCurve(int span, float strength) {
  const float steps = static_cast<float>(span + 1);
  ByteTable curve;
  // With a span of 9 and a strength of 2, distance 5 gives 0.25 * 10 + 0.5 = 3.
  for (int distance = 0; distance <= span; ++distance) {
    const float share = std::pow(static_cast<float>(distance) / steps, strength);
    curve[distance] = ClampToByte(share * steps + 0.5f);
  }
  // Distances past the span read its last level, so depths outside the scene's range do not meet
  // unset entries.
  std::fill(curve.begin() + span, curve.end(), curve[span]);
  return curve;
}

// `distance` is negative in front of the focus.
uint8_t LevelAt(const LevelScale& scale, int distance) {
  const int magnitude = std::min(std::abs(distance), kMaxDistance);
  if (distance >= 0) return std::max<uint8_t>(scale.curve[magnitude], 1);
  const int level = scale.curve[magnitude * scale.near_scale / 32] * scale.near_gain / 16;
  return std::max<uint8_t>(std::min(level, scale.near_cap), 1);
}

// The farther away the focus, the more steeply this falls behind it.
uint8_t NearnessAt(int focus, int distance) {
  if (distance < -10) return kMaxDistance;
  // A focus of 120 gives a slope of 112 and a fall of 18 at distance 10; a focus of 200 gives 32
  // and 66. The floor of 1 keeps the division valid from a focus of 232 up.
  const int slope = std::max(232 - std::max(focus, 120), 1);
  const int64_t fall = (int64_t{65536 / slope} * 212 * std::abs(distance)) >> 16;
  return ClampToByte(kMaxDistance - fall);
}

}  // namespace

LevelScale ComputeLevelScale(Percentiles depth_range, int focus, const DofSettings& settings) {
  LevelScale scale = {.focus = focus, .near_gain = settings.near_gain};
  int near_span = std::max(focus - depth_range.low, 0);
  const int far_span = std::max(depth_range.high - focus, 0);

  // A foreground deeper than the background is compressed to match it, but only so far.
  if (near_span > far_span) {
    // Spans of 96 in front and 48 behind give a scale of 16 and a near span of 48. With 20 behind,
    // the scale stops at 11 and the near span at 33.
    const int shortest = near_span * kMinNearScale / 32;
    scale.near_scale = shortest > far_span ? kMinNearScale : far_span * 32 / near_span;
    near_span = std::max(shortest, far_span);
  }

  const int span = std::max(near_span, far_span);
  scale.curve = LevelCurve(span, settings.strength);
  scale.top = scale.curve[span];
  scale.limit = scale.top * 15 / 100;
  scale.base = scale.curve[scale.limit];
  scale.near_cap = settings.near_cap_tenths * scale.top / 10;
  return scale;
}

Status DofLayer_LevelCurves_Parallel(ParallelEngine* pool, ConstPlane8 depth,
                                     const LevelScale& scale, const LevelPlanes& out) {
  ByteTable level, near, closeness;
  for (int value = 0; value < 256; ++value) {
    const int distance = value - scale.focus;
    level[value] = LevelAt(scale, distance);
    near[value] = NearnessAt(scale.focus, distance);
    // Staying below 127 keeps the base weight, 127 - closeness, above zero.
    closeness[value] = std::clamp(kMaxDistance - std::abs(distance), 1, kMaxDistance - 1);
  }
  RETURN_IF_ERROR(MapThroughTable(pool, depth, level, out.level));
  RETURN_IF_ERROR(MapThroughTable(pool, depth, near, out.near));
  return MapThroughTable(pool, depth, closeness, out.closeness);
}

}  // namespace lumiset
