// The look of a stream. A setter that is given a value out of range keeps the old one.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/histogram.h"
#include "base/saturate.h"
#include "base/status.h"

namespace lumiset {

inline constexpr int kMaxBlurLevel = 100;

// What the setters take.
inline constexpr float kLeastGamma = 0.1f, kGreatestGamma = 2.5f;
inline constexpr float kGreatestLutMargin = 0.5f;
inline constexpr int kLeastSmoothRadius = 1, kGreatestSmoothRadius = 5;

enum class BlurMode : uint32_t { kLight = 0, kMedium = 1, kStrong = 2 };

inline LevelTable MakeGammaTable(float exponent) {
  LevelTable table;
  for (int i = 0; i < 256; ++i) table[i] = ClampToByte(std::pow(i / 256.0f, exponent) * 256 + 0.5f);
  return table;
}

struct RenderSettings {
  BlurMode blur_mode = BlurMode::kLight;
  LevelTable gamma = MakeGammaTable(1.5f);  // applied to the blur strength

  // Shares of the greatest distance from the focus: the last part, in which the blur no longer
  // grows, and the first, in which it hardly does.
  float far_margin = 1.0f / 6;
  float near_margin = 0.125f;

  int below_focus_cap = 12;  // what is nearer than the focus counts up to 16ths of that distance
  int smoothing_radius = 3;  // of the strength map, in its pixels
  float temporal_weight = 0.3f;  // this frame's share of the strength
};

inline Status VideoEngine_SetBlurMode(RenderSettings& settings, BlurMode mode) {
  if (mode > BlurMode::kStrong) return Status::kInvalidArgument;
  settings.blur_mode = mode;
  return Status::kOk;
}

inline Status VideoEngine_SetGamma(RenderSettings& settings, float exponent) {
  if (!(exponent >= kLeastGamma && exponent <= kGreatestGamma)) return Status::kInvalidArgument;
  settings.gamma = MakeGammaTable(exponent);
  return Status::kOk;
}

inline Status VideoEngine_SetLutMargins(RenderSettings& settings, float far, float near) {
  if (!(far >= 0 && far <= kGreatestLutMargin && near >= 0 && near <= kGreatestLutMargin)) {
    return Status::kInvalidArgument;
  }
  settings.far_margin = far;
  settings.near_margin = near;
  return Status::kOk;
}

inline void VideoEngine_SetBelowFocusCap(RenderSettings& settings, int sixteenths) {
  settings.below_focus_cap = sixteenths;
}

inline Status VideoEngine_SetSmoothRadius(RenderSettings& settings, int radius) {
  if (radius < kLeastSmoothRadius || radius > kGreatestSmoothRadius)
    return Status::kInvalidArgument;
  settings.smoothing_radius = radius;
  return Status::kOk;
}

inline Status VideoEngine_SetTemporalWeight(RenderSettings& settings, float weight) {
  if (!(weight > 0 && weight <= 1)) return Status::kInvalidArgument;
  settings.temporal_weight = weight;
  return Status::kOk;
}

}  // namespace lumiset
