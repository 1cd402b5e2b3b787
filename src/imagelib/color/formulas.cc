/*
 * Converts runs of pixels in place between R, G, B and Y, U, V. Each public function passes its
 * arithmetic to one loop, which computes all three results of a pixel before storing them, clamped
 * to a byte, over the inputs; alpha is left alone. Chroma is stored with 128 added, so the way
 * back to R, G, B subtracts that before the formula runs.
 */
#include "imagelib/color/formulas.h"

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kChromaZero = 128;

// Every value of every formula fits in 16 bits, which doubles the lanes of a vector.
using Value = int16_t;

struct Triple {
  int first, second, third;
};

template <typename Formula>
void ForEachPixel(PixelRun& run, const Formula& formula) {
  auto& [first, second, third, alpha] = run.channel;
  const int count = run.count;
  for (int x = 0; x < count; ++x) {
    const Triple result = formula(first[x], second[x], third[x]);
    first[x] = ClampToByte(Value(result.first));
    second[x] = ClampToByte(Value(result.second));
    third[x] = ClampToByte(Value(result.third));
  }
}

// Chroma weights are in 128ths.
template <int kBlueWeight, int kRedWeight>
void ByColorDifferences(PixelRun& run) {
  ForEachPixel(run, [](Value r, Value g, Value b) {
    // The luma weights add up to 64, so white gives 255 and the sum never exceeds 16320. Blue (0,
    // 0, 255) gives y = 1785 >> 6 = 27; with weights 72 and 91, U is (16416 >> 7) + 128 = 256,
    // clamped to 255, and V is (-2457 >> 7) + 128 = 108.
    const int y = Value(19 * r + 38 * g + 7 * b) >> 6;
    return Triple{y, (Value((b - y) * kBlueWeight) >> 7) + kChromaZero,
                  (Value((r - y) * kRedWeight) >> 7) + kChromaZero};
  });
}

template <typename Formula>
void FromCentredChroma(PixelRun& run, const Formula& formula) {
  ForEachPixel(run, [&](Value y, Value u, Value v) {
    return formula(y, Value(u - kChromaZero), Value(v - kChromaZero));
  });
}

// Drops five fraction bits, rounding down.
int From32nds(int value) { return Value(value) >> 5; }

}  // namespace

void IntegerRgbToYuv(PixelRun& run) { ByColorDifferences<72, 91>(run); }
void CoarseRgbToYuv(PixelRun& run) { ByColorDifferences<64, 112>(run); }
void CoarseRedRgbToYuv(PixelRun& run) { ByColorDifferences<72, 92>(run); }

void FloatingRgbToYuv(PixelRun& run) {
  ForEachPixel(run, [](float r, float g, float b) {
    // The cut to int comes before the 128 is added, so negative chroma moves toward zero: red 255
    // alone gives U = -42.8, then -42, then 86.
    return Triple{int(0.299f * r + 0.587f * g + 0.114f * b),
                  int(-0.1678f * r - 0.3313f * g + 0.5f * b) + kChromaZero,
                  int(0.5f * r - 0.4187f * g - 0.0813f * b) + kChromaZero};
  });
}

void RoundedYuvToRgb(PixelRun& run) {
  FromCentredChroma(run, [](Value y, Value u, Value v) {
    return Triple{y + From32nds(45 * v + 16), y + From32nds(16 - 11 * u - 23 * v),
                  y + From32nds(57 * u + 16)};
  });
}

void FloorYuvToRgb(PixelRun& run) {
  FromCentredChroma(run, [](Value y, Value u, Value v) {
    // Separate shifts can change the result: centred chroma (1, 1) leaves green at y here, while
    // in RoundedYuvToRgb 16 - 11 - 23 = -18 gives y - 1.
    return Triple{y + From32nds(45 * v), y - From32nds(11 * u) - From32nds(23 * v),
                  y + From32nds(57 * u)};
  });
}

void FloatingYuvToRgb(PixelRun& run) {
  FromCentredChroma(run, [](float y, float u, float v) {
    return Triple{int(y + 1.402f * v), int(y - 0.344f * u - 0.714f * v), int(y + 1.772f * u)};
  });
}

}  // namespace lumiset
