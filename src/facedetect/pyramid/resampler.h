// Bilinear sampling of one channel at even steps, in Q16 and without a low-pass filter.
#pragma once

#include <array>
#include <cstdint>

#include "base/plane.h"

namespace lumiset {

// No image inside the detector is wider.
inline constexpr int kMaxResampledWidth = 512;

// One channel of an image, whose samples may lie between those of others.
struct Channel {
  ConstPlane8 samples;  // its width counts this channel's samples only
  int spacing = 1;      // in bytes

  Channel Crop(const Rect& rect) const {
    const uint8_t* corner = samples.Row(rect.top) + ptrdiff_t{rect.left} * spacing;
    return {{corner, rect.Width(), rect.Height(), samples.stride}, spacing};
  }
};

// Pixel i of the result is taken at start + i x step.
struct SamplingAxis {
  int64_t start;
  int64_t step;
  int spread = 1;  // multiplies the whole part of a position

  // With pixel centres aligned, for `scale` source pixels to each of the result.
  static SamplingAxis ForScale(float scale);
};

class Resampler {
 public:
  // The channel must not be empty. Positions beyond it take its edge.
  Resampler(Channel source, SamplingAxis columns, SamplingAxis rows, int width);

  void Row(int y, uint8_t* out) const;
  void Fill(Plane8 dst) const;

 private:
  struct Tap {
    int first;
    int second;
    int fraction;
  };

  static Tap TapAt(SamplingAxis axis, int index, int length);

  ConstPlane8 samples_;
  SamplingAxis rows_;
  int width_;
  std::array<Tap, kMaxResampledWidth> columns_;
};

// Fills `dst` with the source reduced by `scale`.
void Resample(Channel source, float scale, Plane8 dst);

// Fills `dst` with the pixels nearest to (512 + i x step) / 1024.
void FaceDetect_ResizeNearest(Channel source, int step_q10, Plane8 dst);

// The same from YUYV bytes into three planes. Chroma planes are sampled on the grid of pixel pairs:
// half as wide as `y`, they cover the same part of the image.
void FaceDetect_SplitYUYVNearest(ConstPlane8 yuyv, int step_q10, Plane8 y, Plane8 u, Plane8 v);

// The channels of YUYV bytes.
inline Channel LumaOfYUYV(ConstPlane8 bytes) {
  return {{bytes.data, bytes.width / 2, bytes.height, bytes.stride}, 2};
}
inline Channel ChromaOfYUYV(ConstPlane8 bytes, int u_or_v) {
  return {{bytes.data + 1 + 2 * u_or_v, bytes.width / 4, bytes.height, bytes.stride}, 4};
}

}  // namespace lumiset
