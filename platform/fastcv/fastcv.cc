/*
 * Rotates 8-bit planes by a quarter turn and resizes them bilinearly in fixed-point arithmetic.
 * Both operations check their arguments before they write anything. No state is kept between
 * calls: the two functions that begin and end a use do nothing, so the operations do not depend on
 * them.
 */
#include "fastcv/fastcv.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

constexpr int32_t kBadArgument = 1;
constexpr int kWeightBits = 8;
constexpr uint32_t kWeightOne = 1 << kWeightBits;

// Scaling goes by strips of this many columns, so that their table fits on the stack.
constexpr uint32_t kStripWidth = 256;

// The two source samples around the centre of a destination sample.
struct Tap {
  uint32_t first;
  uint32_t second;
  // In 256ths, 0 to 255.
  uint32_t weight;  // of the second
};

// Maps the centre of a destination sample into the source. From 4 samples to 2, index 0 lands at
// 0.5 * 4 / 2 - 0.5 = 0.5, which gives samples 0 and 1 with weight 128. When enlarging, the outer
// centres fall outside the source and are clamped to its end samples.
Tap TapAt(uint32_t index, uint32_t src_count, uint32_t dst_count) {
  const double centre = (index + 0.5) * src_count / dst_count - 0.5;
  const double position = std::clamp(centre, 0.0, src_count - 1.0);
  const auto first = static_cast<uint32_t>(position);
  // At the last sample `second` would be out of range, so it repeats `first`.
  return {first, std::min(first + 1, src_count - 1),
          static_cast<uint32_t>((position - first) * kWeightOne)};
}

// The result is 256 times too large, and is left so to keep all precision until the final
// rounding.
uint32_t Mix(uint32_t first, uint32_t second, uint32_t weight) {
  return first * (kWeightOne - weight) + second * weight;
}

}  // namespace

int32_t fcvSetOperationMode(int32_t /*mode*/) { return 0; }

void fcvCleanUp() {}

int32_t fcvRotateImageu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                         uint8_t* dst, uint32_t dst_stride, int32_t rotation) {
  if (!src || !dst || stride < width || dst_stride < height) return kBadArgument;
  if (rotation != kFcvClockwise && rotation != kFcvCounterClockwise) return kBadArgument;
  const bool clockwise = rotation == kFcvClockwise;
  for (size_t x = 0; x < width; ++x) {
    // Clockwise, source column x becomes row x, read from the bottom up, so the top left pixel
    // ends at the right of row 0. The other way round, the last column becomes row 0.
    uint8_t* out = dst + (clockwise ? x : width - 1 - x) * dst_stride;
    for (size_t y = 0; y < height; ++y) out[clockwise ? height - 1 - y : y] = src[y * stride + x];
  }
  return 0;
}

int32_t fcvScaleu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                   uint8_t* dst, uint32_t dst_width, uint32_t dst_height, uint32_t dst_stride,
                   int32_t interpolation) {
  if (!src || !dst || width == 0 || height == 0) return kBadArgument;
  if (stride < width || dst_stride < dst_width || interpolation != kFcvBilinear)
    return kBadArgument;

  std::array<Tap, kStripWidth> columns;
  for (uint32_t left = 0; left < dst_width; left += kStripWidth) {
    const uint32_t count = std::min(kStripWidth, dst_width - left);
    // The column taps are the same for all rows, so they are worked out once for each strip.
    for (uint32_t x = 0; x < count; ++x) columns[x] = TapAt(left + x, width, dst_width);
    for (uint32_t y = 0; y < dst_height; ++y) {
      const Tap row = TapAt(y, height, dst_height);
      const uint8_t* upper = src + size_t{row.first} * stride;
      const uint8_t* lower = src + size_t{row.second} * stride;
      uint8_t* out = dst + size_t{y} * dst_stride + left;
      for (uint32_t x = 0; x < count; ++x) {
        const auto [first, second, weight] = columns[x];
        const uint32_t sum = Mix(Mix(upper[first], upper[second], weight),
                                 Mix(lower[first], lower[second], weight), row.weight);
        // Two mixes scale by 256 each, so half of 65536 is added to round to nearest. Even 255 *
        // 65536 plus that half fits in 32 bits.
        out[x] = (sum + kWeightOne * kWeightOne / 2) >> (2 * kWeightBits);
      }
    }
  }
  return 0;
}
