#include "filters/gaussian.h"

#include <bit>
#include <numeric>

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

struct Kernel3 {
  static constexpr std::array<uint16_t, 3> kTaps = {1, 2, 1};
  static constexpr bool kCentreBeyondEnds = false;
  using Sum = uint16_t;
};

struct Kernel5 {
  static constexpr std::array<uint16_t, 5> kTaps = {1, 4, 6, 4, 1};
  static constexpr bool kCentreBeyondEnds = false;
  using Sum = uint16_t;
};

// The taps of 2 7 14 18 14 7 2 times four: one scale for the row pass and the rounding.
struct Kernel7 {
  static constexpr std::array<uint16_t, 7> kTaps = {8, 28, 56, 72, 56, 28, 8};
  static constexpr bool kCentreBeyondEnds = true;
  using Sum = uint32_t;
};

template <typename Kernel>
constexpr int kRadiusOf = Kernel::kTaps.size() / 2;

template <typename Kernel>
constexpr unsigned kWeightOf = std::accumulate(Kernel::kTaps.begin(), Kernel::kTaps.end(), 0u);

// The taps applied to sample(-radius) ... sample(radius).
template <typename Kernel, typename Sum, typename Sample>
Sum Convolve(const Sample& sample) {
  constexpr int kRadius = kRadiusOf<Kernel>;
  using MirroredPair = std::conditional_t<kWeightOf<Kernel> <= 128, uint16_t, Sum>;
  Sum sum = Kernel::kTaps[kRadius] * sample(0);
  for (int i = 1; i <= kRadius; ++i) {
    sum += Kernel::kTaps[kRadius + i] * static_cast<MirroredPair>(sample(-i) + sample(i));
  }
  return sum;
}

// The taps along one source row, which has `width` bytes of which kChannels make a pixel. Sums fit
// 16 bits, since no kernel weighs more than 256.
template <typename Kernel, int kChannels>
void RowPass(uint16_t* __restrict out, const uint8_t* __restrict in, int width) {
  constexpr int kReach = kRadiusOf<Kernel> * kChannels;
  const auto at_end = [&](int x) {
    const int channel = x % kChannels;
    out[x] = Convolve<Kernel, uint16_t>([&](int dx) {
      const int tap = x + dx * kChannels;
      const int inside = std::clamp(tap, channel, width - kChannels + channel);
      return in[Kernel::kCentreBeyondEnds && inside != tap ? x : inside];
    });
  };
  const int margin = std::min(kReach, width);
  for (int x = 0; x < margin; ++x) at_end(x);
  FillRow(out + margin, width - 2 * kReach, [centre = in + kReach](int x) {
    return Convolve<Kernel, uint16_t>([&](int dx) { return centre[x + dx * kChannels]; });
  });
  for (int x = std::max(width - margin, margin); x < width; ++x) at_end(x);
}

// The taps down the ring's rows (oldest first) and the single rounding of both passes.
template <typename Kernel>
void ColumnPass(const std::array<const uint16_t*, Kernel::kTaps.size()>& rows,
                uint8_t* __restrict out, int width) {
  using Sum = typename Kernel::Sum;
  constexpr int kRadius = kRadiusOf<Kernel>;
  constexpr int kBits = 2 * std::countr_zero(kWeightOf<Kernel>);
  FillRow(out, width, [&rows](int x) {
    const Sum sum = Convolve<Kernel, Sum>([&](int dy) { return rows[kRadius + dy][x]; });
    return static_cast<Sum>(sum + (Sum{1} << (kBits - 1))) >> kBits;
  });
}

using RowPassFunction = void (*)(uint16_t* out, const uint8_t* in, int width);
template <typename Kernel>
using ColumnPassFunction = void (*)(const std::array<const uint16_t*, Kernel::kTaps.size()>& rows,
                                    uint8_t* out, int width);

// Each strip keeps the row passes of the source rows around its current row in a ring, so that
// every source row is filtered along once.
template <typename Kernel, RowPassFunction kRowPass, ColumnPassFunction<Kernel> kColumnPass>
void Gaussian_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  SlideRingWindow<kRadiusOf<Kernel>>(
      ring, rows, [&](uint16_t* out, int v) { kRowPass(out, src.ClampedRow(v), src.width); },
      [&](const auto& window, int y) { kColumnPass(window, dst.Row(y), src.width); });
}

void Gaussian5x5_RowPass(uint16_t* out, const uint8_t* in, int width) {
  RowPass<Kernel5, 1>(out, in, width);
}

void Gaussian7x7_RowPass(uint16_t* out, const uint8_t* in, int width) {
  RowPass<Kernel7, 1>(out, in, width);
}

void Gaussian7x7_ColumnPass(const std::array<const uint16_t*, 7>& rows, uint8_t* out, int width) {
  ColumnPass<Kernel7>(rows, out, width);
}

void Gaussian3x3_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel3, RowPass<Kernel3, 1>, ColumnPass<Kernel3>>(src, dst, ring, rows);
}

void Gaussian5x5_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel5, Gaussian5x5_RowPass, ColumnPass<Kernel5>>(src, dst, ring, rows);
}

void Gaussian7x7_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel7, Gaussian7x7_RowPass, Gaussian7x7_ColumnPass>(src, dst, ring, rows);
}

// The same for any kernel and layout.
template <typename Kernel, int kChannels>
void AnyGaussian_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel, RowPass<Kernel, kChannels>, ColumnPass<Kernel>>(src, dst, ring, rows);
}

using GaussianRows = void (*)(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows);

Status Gaussian(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int taps,
                GaussianRows blur_rows, MemContext scratch = kProcessHeap) {
  return ForEachStripWithScratch<uint16_t>(
      pool, StripsFor(pool, bands, src.height), {src.width, taps},
      [&](RowRange rows, Plane<uint16_t> ring) { blur_rows(src, dst, ring, rows); }, scratch);
}

}  // namespace

Status Gaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 3, Gaussian3x3_Rows);
}

Status Gaussian5x5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 5, Gaussian5x5_Rows);
}

Status Gaussian7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 7, Gaussian7x7_Rows);
}

}  // namespace lumiset
