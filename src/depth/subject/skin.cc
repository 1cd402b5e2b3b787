#include "depth/subject/skin.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/saturate.h"

namespace lumiset {
namespace {

// Skin lies in an ellipse of the chroma plane that begins at grey and points towards orange. Its
// axes are warmth, (V - 128) + (128 - U), and redness, (V - 128) - (128 - U).
constexpr float kCentreWarmth = 108;
constexpr float kCentreRedness = 4;
constexpr float kWarmthRadius = 117;
constexpr float kRednessRadius = 77;
constexpr float kPeak = 600;  // far above 255, for a broad plateau

// Shadows and highlights have less colour, so the ellipse shrinks towards grey for them.
float ChromaGain(int luma_slice) {
  return 16.0f / static_cast<float>(std::min({16, 11 + luma_slice, 27 - luma_slice}));
}

constexpr int kLeastFaceLikelihood = 65;
constexpr int kMostChromaMargin = 12;

using Histogram = std::array<int, 256>;

uint8_t MedianOf(const Histogram& counts, int total) {
  int value = 0;
  for (int seen = counts[0]; value < 255 && seen <= (total + 1) / 2;) seen += counts[++value];
  return value;
}

bool IsAsColourful(uint8_t chroma, uint8_t skin) {
  const int margin = static_cast<int>(std::abs(128 - skin) * 0.6);
  return std::abs(128 - chroma) >= std::min(margin, kMostChromaMargin);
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

SkinColour SkinColourFromFace(const SkinGuide& guide, const Rect& face) {
  const Rect inside = face.Intersect(Rect::Of(guide.luma.size()));
  Histogram lumas = {}, firsts = {}, seconds = {};
  int total = 0;
  for (int y = inside.top; y < inside.bottom; y += 2) {
    for (int x = inside.left; x < inside.right; x += 2) {
      const uint8_t luma = guide.luma.At(x, y);
      const ChromaPair vu = guide.PairAt(x, y);
      if (SkinLikelihood(luma, vu) < kLeastFaceLikelihood) continue;
      ++lumas[luma];
      ++firsts[vu.first];
      ++seconds[vu.second];
      ++total;
    }
  }
  return {MedianOf(lumas, total), {MedianOf(firsts, total), MedianOf(seconds, total)}};
}

bool LooksLikeSkin(uint8_t luma, ChromaPair vu, SkinColour skin, int likelihood) {
  return luma >= skin.luma / 2 && IsAsColourful(vu.first, skin.vu.first) &&
         IsAsColourful(vu.second, skin.vu.second) && SkinLikelihood(luma, vu) >= likelihood;
}

}  // namespace lumiset
