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

struct Kernel7 {
  static constexpr std::array<uint16_t, 7> kTaps = {2, 7, 14, 18, 14, 7, 2};
  static constexpr bool kCentreBeyondEnds = true;
  using Sum = uint32_t;
};

struct RepeatingKernel7 : Kernel7 {
  static constexpr bool kCentreBeyondEnds = false;
};

struct Kernel9 {
  static constexpr std::array<uint16_t, 9> kTaps = {4, 13, 30, 51, 60, 51, 30, 13, 4};
  static constexpr bool kCentreBeyondEnds = false;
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

template <typename Kernel>
void Gaussian_ColumnPass(ConstPlane8 src, int y, uint16_t* columns) {
  constexpr int kRadius = kRadiusOf<Kernel>;
  FillRow(columns, src.width, [rows = RowsAround<kRadius>(src, y)](int x) {
    return Convolve<Kernel, uint16_t>([&](int dy) { return rows[kRadius + dy][x]; });
  });
}

// `width` counts bytes, of which kChannels make a pixel.
template <typename Kernel, int kChannels>
void Gaussian_RowPass(const uint16_t* columns, uint8_t* out, int width) {
  using Sum = typename Kernel::Sum;
  constexpr int kReach = kRadiusOf<Kernel> * kChannels;
  constexpr int kBits = 2 * std::countr_zero(kWeightOf<Kernel>);
  const auto blurred = [](const auto& sample) {
    return static_cast<Sum>(Convolve<Kernel, Sum>(sample) + (1 << (kBits - 1))) >> kBits;
  };
  const auto blur_near_end = [&](int x) {
    const int channel = x % kChannels;
    out[x] = blurred([&](int dx) {
      const int tap = x + dx * kChannels;
      const int inside = std::clamp(tap, channel, width - kChannels + channel);
      return columns[Kernel::kCentreBeyondEnds && inside != tap ? x : inside];
    });
  };

  const int margin = std::min(kReach, width);
  for (int x = 0; x < margin; ++x) blur_near_end(x);
  FillRow(out + margin, width - 2 * kReach, [=](int x) {
    return blurred([&](int dx) { return columns[x + kReach + dx * kChannels]; });
  });
  for (int x = width - margin; x < width; ++x) blur_near_end(x);
}

// Nothing is rounded between the passes, so their order is free; columns first needs one row of
// scratch and no overlap between strips.
template <typename Kernel, int kChannels = 1>
Status Gaussian(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                MemContext scratch = kProcessHeap) {
  const auto blur_rows = [&](RowRange rows, Plane<uint16_t> columns) {
    for (int y : rows) {
      Gaussian_ColumnPass<Kernel>(src, y, columns.data);
      Gaussian_RowPass<Kernel, kChannels>(columns.data, dst.Row(y), src.width);
    }
  };
  return ForEachStripWithScratch<uint16_t>(pool, StripsFor(pool, bands, src.height), {src.width, 1},
                                           blur_rows, scratch);
}

}  // namespace

Status Gaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian<Kernel3>(pool, bands, src, dst);
}

Status Gaussian5x5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian<Kernel5>(pool, bands, src, dst);
}

Status Gaussian7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian<Kernel7>(pool, bands, src, dst);
}

Status Gaussian_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int taps,
                         MemContext scratch) {
  if (taps == 3) return Gaussian<Kernel3>(pool, bands, src, dst, scratch);
  if (taps == 5) return Gaussian<Kernel5>(pool, bands, src, dst, scratch);
  if (taps == 7) return Gaussian<RepeatingKernel7>(pool, bands, src, dst, scratch);
  if (taps == 9) return Gaussian<Kernel9>(pool, bands, src, dst, scratch);
  return Status::kInvalidArgument;
}

Status GaussianUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                           int taps, MemContext scratch) {
  if (taps == 3) return Gaussian<Kernel3, 2>(pool, bands, AsBytes(src), AsBytes(dst), scratch);
  if (taps == 5) return Gaussian<Kernel5, 2>(pool, bands, AsBytes(src), AsBytes(dst), scratch);
  return Status::kInvalidArgument;
}

}  // namespace lumiset
