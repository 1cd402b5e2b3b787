/*
 * Brings one camera's plane to the mean brightness of the other's with a single level curve.
 * ToneMatch_Pair samples both planes into histograms and leaves the plane alone if the means are
 * close enough. Otherwise a curve is searched on the histograms alone, smoothed and applied in
 * place, so the pixels are visited again only for that last step.
 */
#include "still/capture/tone_match.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kLevels = 256;
constexpr int kSampledSide = 480;
constexpr int kToleratedFraction = 20;  // one part in so many of the reference mean
constexpr int kSmoothingRadius = 20;

LevelTable IdentityLut() {
  LevelTable lut;
  std::iota(lut.begin(), lut.end(), uint8_t{0});
  return lut;
}

LevelTable GammaLut(float gamma) {
  LevelTable lut;
  for (int v = 0; v < kLevels; ++v) {
    lut[v] = ClampToByte(255 * std::pow(static_cast<float>(v) / 255, gamma) + 0.5f);
  }
  return lut;
}

ToneStatistics Measure(ConstPlane8 plane) {
  // A 4000 by 3000 plane has a step of 8 and gives 500 by 375 samples. With fewer than 960 samples
  // along either side, the 32-bit sums in MeanThrough cannot overflow.
  const int step = std::max(std::max(plane.width, plane.height) / kSampledSide, 1);
  ToneStatistics statistics;
  int64_t sum = 0, samples = 0;
  for (int y = 0; y < plane.height; y += step) {
    const uint8_t* row = plane.Row(y);
    for (int x = 0; x < plane.width; x += step, ++samples) {
      ++statistics.histogram.bins[row[x]];
      sum += row[x];
    }
  }
  // The added one keeps an empty plane from dividing by zero.
  statistics.mean = static_cast<int>(sum / (samples + 1));
  return statistics;
}

uint32_t MeanThrough(const LevelTable& lut, const ToneStatistics& statistics) {
  uint32_t sum = 0, samples = 0;
  for (int v = 0; v < kLevels; ++v) {
    sum += lut[v] * statistics.histogram.bins[v];
    samples += statistics.histogram.bins[v];
  }
  return sum / std::max(samples, 1u);
}

// In both searches `percent(lut)` is the mean that a curve gives, in percent of the wanted one, and
// the steps are halved once that is near.
template <typename Percent>
LevelTable SearchDarkening(const Percent& percent) {
  constexpr float kLastGamma = 2.2f;
  float step = 0.1f;
  for (float gamma = 1.1f;; gamma += step) {
    const LevelTable lut = GammaLut(gamma);
    const int reached = percent(lut);
    // The limit is tested after the curve is made, so without a match the first curve beyond gamma
    // 2.2 is returned.
    if (reached <= 100 || gamma > kLastGamma) return lut;
    if (reached < 110) step = 0.05f;
  }
}

template <typename Percent>
LevelTable SearchBrightening(const Percent& percent) {
  constexpr double kLastAlpha = 30, kWhite = 248;
  double step = 0.2;
  for (double alpha = 1.2;; alpha += step) {
    const LevelTable lut = ToneLut_Log(alpha, kWhite);
    const int reached = percent(lut);
    if (reached >= 100 || alpha > kLastAlpha) return lut;
    if (reached > 90) step = 0.1;
  }
}

// A box mean whose window shrinks towards the ends, which stay. It leaves out the last entry.
LevelTable Smoothed(const LevelTable& lut) {
  constexpr int kLast = kLevels - 2;
  LevelTable smooth = lut;
  for (int k = 1; k < kLast; ++k) {
    // Level 1 averages levels 0 to 2, level 100 averages 80 to 120, and level 253 averages 252 to
    // 254.
    const int radius = std::min({k, kSmoothingRadius, kLast - k});
    smooth[k] = std::accumulate(&lut[k - radius], &lut[k + radius + 1], 0) / (2 * radius + 1);
  }
  return smooth;
}

}  // namespace

LevelTable ToneLut_Log(double alpha, double beta) {
  if (alpha <= 1) return IdentityLut();
  LevelTable lut;
  for (int v = 1; v < kLevels; ++v) {
    // At v = beta this is log(alpha), which gives 255, and higher levels are clamped. With alpha 2
    // and beta 248, level 124 gives 255 * log(1.5) / log(2), about 149.
    const double lifted = std::log(1 + (alpha - 1) * (v / 255.0) * (255 / beta));
    lut[v] = ClampToByte(255 * lifted / std::log(alpha) + 0.5);
  }
  lut[0] = lut[1];
  return lut;
}

LevelTable ToneMatch_SearchLut(const ToneStatistics& reference, const ToneStatistics& adjusted) {
  const uint32_t wanted = MeanThrough(IdentityLut(), reference);
  const auto percent = [&](const LevelTable& lut) {
    return static_cast<int>(100 * MeanThrough(lut, adjusted) / (wanted + 1));
  };
  return Smoothed(reference.mean <= adjusted.mean ? SearchDarkening(percent)
                                                  : SearchBrightening(percent));
}

void ToneMatch_Pair(ConstPlane8 reference, Plane8 adjusted) {
  const ToneStatistics wanted = Measure(reference), found = Measure(adjusted);
  // Against a wanted mean of 100, a found mean of 96 passes (80 < 100) and 95 is corrected.
  if (kToleratedFraction * std::abs(wanted.mean - found.mean) < wanted.mean) return;
  MapLevels(adjusted, adjusted, ToneMatch_SearchLut(wanted, found));
}

}  // namespace lumiset
