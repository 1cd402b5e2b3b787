/*
 * Reduces one channel, either by blending the four source pixels around each position or by taking
 * the nearest one. For the bilinear way an axis turns a scale into Q16 positions, the constructor
 * works out the column taps once, and Row blends two source rows with them. A spacing in bytes
 * lets the same loops read planar and interleaved samples.
 */
#include "facedetect/pyramid/resampler.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kFractionBits = 16;
constexpr int kOne = 1 << kFractionBits;

// The result stays between a and b for a fraction below kOne, so bytes in give a byte out.
int Mix(int a, int b, int fraction) { return a + (((b - a) * fraction) >> kFractionBits); }

}  // namespace

SamplingAxis SamplingAxis::ForScale(float scale) {
  // Scale 2 gives a step of 2.0 and a start of 0.5, so pixel 0 lies midway between source pixels 0
  // and 1.
  const auto step = Saturate<int64_t>(double{scale * kOne} + 0.5);
  return {(step >> 1) - kOne / 2, step};
}

// The width may not exceed kMaxResampledWidth, the length of columns_.
Resampler::Resampler(Channel source, SamplingAxis columns, SamplingAxis rows, int width)
    : samples_(source.samples), rows_(rows), width_(width) {
  for (int x = 0; x < width; ++x) {
    const Tap tap = TapAt(columns, x, samples_.width);
    columns_[x] = {tap.first * source.spacing, tap.second * source.spacing, tap.fraction};
  }
}

Resampler::Tap Resampler::TapAt(SamplingAxis axis, int index, int length) {
  // When enlarging, the first positions are negative: scale 0.5 starts at -0.25. Raising them to 0
  // also keeps the fraction from being negative.
  const int64_t position = std::max<int64_t>(axis.start + index * axis.step, 0);
  const int first = int(std::min<int64_t>((position >> kFractionBits) * axis.spread, length - 1));
  return {first, std::min(first + 1, length - 1), int(position % kOne)};
}

void Resampler::Row(int y, uint8_t* __restrict out) const {
  const Tap row = TapAt(rows_, y, samples_.height);
  const uint8_t* __restrict above = samples_.Row(row.first);
  const uint8_t* __restrict below = samples_.Row(row.second);
  for (int x = 0, width = width_; x < width; ++x) {
    const Tap tap = columns_[x];
    out[x] = uint8_t(Mix(Mix(above[tap.first], above[tap.second], tap.fraction),
                         Mix(below[tap.first], below[tap.second], tap.fraction), row.fraction));
  }
}

void Resampler::Fill(Plane8 dst) const {
  for (int y : dst.Rows()) Row(y, dst.Row(y));
}

void Resample(Channel source, float scale, Plane8 dst) {
  const auto axis = SamplingAxis::ForScale(scale);
  Resampler(source, axis, axis, dst.width).Fill(dst);
}

void FaceDetect_ResizeNearest(Channel source, int step_q10, Plane8 dst) {
  const auto nearest = [&](int64_t index, int length) {
    return int(std::min<int64_t>(RoundShift(index * step_q10, 10), length - 1));
  };
  for (int y : dst.Rows()) {
    const uint8_t* in = source.samples.Row(nearest(y, source.samples.height));
    for (int x = 0; x < dst.width; ++x) {
      dst.At(x, y) = in[nearest(x, source.samples.width) * source.spacing];
    }
  }
}

void FaceDetect_SplitYUYVNearest(ConstPlane8 yuyv, int step_q10, Plane8 y, Plane8 u, Plane8 v) {
  FaceDetect_ResizeNearest(LumaOfYUYV(yuyv), step_q10, y);
  FaceDetect_ResizeNearest(ChromaOfYUYV(yuyv, 0), step_q10, u);
  FaceDetect_ResizeNearest(ChromaOfYUYV(yuyv, 1), step_q10, v);
}

}  // namespace lumiset
