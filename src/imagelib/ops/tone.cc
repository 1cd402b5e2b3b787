/*
 * Walks the frame by chroma pairs and handles a pair together with the four luma pixels it covers,
 * whose four weights decide how far both move. Luma is mixed with its table value, while V above
 * neutral and U below it go up by a clamped step. The two public entries differ in the cap they
 * pass for V.
 */
#include "imagelib/ops/tone.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kNeutral = 128;
constexpr int kMaxRise = 9;
constexpr int kGentleRise = 4;

// Moves a chroma value up toward its distance from neutral times `stretch` / 256.
uint8_t Raise(int value, int stretch, int gain, int max_rise) {
  // V moves away from neutral and U toward it, so both steps are upward. With stretch 332, gain
  // 128 and a cap of 4, the value 168 has target 179, and its step (11 * 128) >> 8 = 5 is cut to
  // 4, giving 172.
  const int target = kNeutral + (((value - kNeutral) * stretch) >> 8);
  return ClampToByte(value + std::clamp(((target - value) * gain) >> 8, 0, max_rise));
}

void Enhance(const ToneFrame& frame, ConstPlane8 weights, ToneTable table, int strength,
             int max_red_rise) {
  constexpr int kRedStretch = 332;
  constexpr int kBlueStretch = 102;
  const Plane8 luma = {frame.data, frame.width, frame.height, frame.luma_pitch};
  const ChromaPlane chroma = PlaneCast<ChromaPair>(
      Plane8{frame.data + luma.size().Area(), frame.width, frame.height / 2, frame.chroma_pitch});

  for (int row : chroma.Rows()) {
    for (int column = 0; column < chroma.width; ++column) {
      const int x = 2 * column;
      const int sum =
          weights.At(x, 0) + weights.At(x + 1, 0) + weights.At(x, 1) + weights.At(x + 1, 1);
      const int weight = sum >> 2;
      for (int k = 0; k < 4; ++k) {
        uint8_t& y = luma.At(x + k % 2, 2 * row + k / 2);
        y = static_cast<uint8_t>((y * (256 - weight) + table[y] * weight) >> 8);
      }
      // Taken from the full sum, not the truncated mean: the shift by 10 divides by 4 for the mean
      // and by 256 for `strength`.
      const int gain = (strength * sum) >> 10;
      auto& [v, u] = chroma.At(column, row);
      if (v > kNeutral) v = Raise(v, kRedStretch, gain, max_red_rise);
      if (u < kNeutral) u = Raise(u, kBlueStretch, gain, kMaxRise);
    }
  }
}

}  // namespace

void ToneEnhanceNv21(const ToneFrame& frame, ConstPlane8 weights, ToneTable table, int strength) {
  Enhance(frame, weights, table, strength, kGentleRise);
}

void ToneEnhanceNv21Neon(const ToneFrame& frame, ConstPlane8 weights, ToneTable table,
                         int strength) {
  Enhance(frame, weights, table, strength, kMaxRise);
}

}  // namespace lumiset
