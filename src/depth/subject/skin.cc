#include "depth/subject/skin.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

// Skin lies in an ellipse of the chroma plane that begins at grey and points towards orange. Its
// axes are warmth, (V - 128) + (128 - U), and redness, (V - 128) - (128 - U).
constexpr float kCentreWarmth = 108;
constexpr float kCentreRedness = 4;
constexpr float kWarmthRadius = 117;
constexpr float kRednessRadius = 71;
constexpr float kPeak = 600;  // far above 255, for a broad plateau

// Shadows and highlights have less colour, so the ellipse shrinks towards grey for them.
float ChromaGain(int luma_slice) {
  return 16.0f / static_cast<float>(std::min({16, 11 + luma_slice, 27 - luma_slice}));
}

}  // namespace

uint8_t SkinLikelihood(uint8_t luma, ChromaPair vu) {
  const int red = (vu.first & ~1) - 128;
  const int yellow = 128 - (vu.second & ~1);
  const float gain = ChromaGain(luma >> 4);
  const float warmth = (gain * static_cast<float>(red + yellow) - kCentreWarmth) / kWarmthRadius;
  const float redness = (gain * static_cast<float>(red - yellow) - kCentreRedness) / kRednessRadius;
  const float inside = std::max(1 - warmth * warmth - redness * redness, 0.0f);
  return ClampToByte(kPeak * inside * inside);
}

}  // namespace lumiset
