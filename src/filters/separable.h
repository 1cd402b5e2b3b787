// The arithmetic of the separable blurs. A kernel's taps are symmetric, add up to a power of two of
// at most 256, and are the same across and down. A row pass sums a source row across into 16 bits,
// and a column pass combines as many of those rows as there are taps and rounds once, so that a
// flat area keeps its value exactly. In a row of pixels of kChannels bytes, each byte is filtered
// with the same byte of the neighbouring pixels.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#include "filters/neighbourhood.h"

namespace lumiset {

// Beyond the ends of a row, and above and below the plane, its edge pixels repeat.
template <uint16_t... kValues>
struct SeparableKernel {
  static constexpr std::array<uint16_t, sizeof...(kValues)> kTaps = {kValues...};
  static constexpr int kRadius = sizeof...(kValues) / 2;
  static constexpr unsigned kWeight = (kValues + ...);
  static constexpr int kWeightBits = std::countr_zero(kWeight);
  // Where a tap beyond the end of a row takes the pixel under the centre tap instead.
  static constexpr bool kCentreBeyondEnds = false;

  static_assert(std::has_single_bit(kWeight) && kWeight <= 256);
};

// The taps applied to sample(-radius) ... sample(radius), mirrored samples added before they are
// weighted.
template <typename Kernel, typename Sum, typename Sample>
Sum ConvolveSymmetric(const Sample& sample) {
  constexpr int kRadius = Kernel::kRadius;
  using MirroredPair = std::conditional_t<Kernel::kWeight <= 128, uint16_t, Sum>;
  Sum sum = Kernel::kTaps[kRadius] * sample(0);
  for (int i = 1; i <= kRadius; ++i) {
    sum += Kernel::kTaps[kRadius + i] * static_cast<MirroredPair>(sample(-i) + sample(i));
  }
  return sum;
}

// The taps along one source row of `bytes` bytes.
template <typename Kernel, int kChannels>
void SeparableRowPass(const uint8_t* __restrict in, uint16_t* __restrict out, int bytes) {
  constexpr int kReach = Kernel::kRadius * kChannels;
  const auto at_end = [&](int x) {
    const int channel = x % kChannels;
    out[x] = ConvolveSymmetric<Kernel, uint16_t>([&](int dx) {
      const int tap = x + dx * kChannels;
      const int inside = std::clamp(tap, channel, bytes - kChannels + channel);
      return in[Kernel::kCentreBeyondEnds && inside != tap ? x : inside];
    });
  };
  const int margin = std::min(kReach, bytes);
  for (int x = 0; x < margin; ++x) at_end(x);
  FillRow(out + margin, bytes - 2 * kReach, [centre = in + kReach](int x) {
    return ConvolveSymmetric<Kernel, uint16_t>([&](int dx) { return centre[x + dx * kChannels]; });
  });
  for (int x = std::max(bytes - margin, margin); x < bytes; ++x) at_end(x);
}

// The taps down one row of sums for each tap (oldest first), and the single rounding of both
// passes, into `bytes` bytes.
template <typename Kernel>
void SeparableColumnPass(const uint16_t* const* rows, uint8_t* __restrict out, int bytes) {
  constexpr int kRadius = Kernel::kRadius;
  constexpr int kBits = 2 * Kernel::kWeightBits;
  using Sum =
      std::conditional_t<(255u << kBits) + (1u << (kBits - 1)) <= UINT16_MAX, uint16_t, uint32_t>;
  FillRow(out, bytes, [rows](int x) {
    const Sum sum = ConvolveSymmetric<Kernel, Sum>([&](int dy) { return rows[kRadius + dy][x]; });
    return static_cast<Sum>(sum + (Sum{1} << (kBits - 1))) >> kBits;
  });
}

// Rows `rows` of a blur of `src` into `dst`, through `ring`, which has a row of the planes' width
// in bytes for each tap: each source row is passed across once, and the rows beyond the plane
// repeat its edge rows. `row_pass(in, sums, width)` and `column_pass(rows_of_sums, out, width)`
// take the planes' width in elements.
template <int kRadius, typename Pixel, typename RowPass, typename ColumnPass>
void SeparableBlurRows(Plane<const Pixel> src, Plane<Pixel> dst, Plane<uint16_t> ring,
                       RowRange rows, const RowPass& row_pass, const ColumnPass& column_pass) {
  SlideRingWindow<kRadius>(
      ring, rows, [&](uint16_t* sums, int v) { row_pass(src.ClampedRow(v), sums, src.width); },
      [&](const auto& window, int y) { column_pass(window.data(), dst.Row(y), src.width); });
}

}  // namespace lumiset
