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

template <typename Kernel>
constexpr int kRadiusOf = Kernel::kTaps.size() / 2;

// The taps applied to sample(-radius) ... sample(radius). Two that mirror each other fit 16 bits.
template <typename Kernel, typename Sum, typename Sample>
Sum Convolve(const Sample& sample) {
  constexpr int kRadius = kRadiusOf<Kernel>;
  Sum sum = Kernel::kTaps[kRadius] * sample(0);
  for (int i = 1; i <= kRadius; ++i) {
    sum += Kernel::kTaps[kRadius + i] * static_cast<uint16_t>(sample(-i) + sample(i));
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

template <typename Kernel>
void Gaussian_RowPass(const uint16_t* columns, uint8_t* out, int width) {
  using Sum = typename Kernel::Sum;
  constexpr int kRadius = kRadiusOf<Kernel>;
  constexpr int kBits =
      2 * std::countr_zero(std::accumulate(Kernel::kTaps.begin(), Kernel::kTaps.end(), 0u));
  const auto blurred = [](const auto& sample) {
    return static_cast<Sum>(Convolve<Kernel, Sum>(sample) + (1 << (kBits - 1))) >> kBits;
  };
  const auto blur_near_end = [&](int x) {
    out[x] = blurred([&](int dx) {
      const int inside = std::clamp(x + dx, 0, width - 1);
      return columns[Kernel::kCentreBeyondEnds && inside != x + dx ? x : inside];
    });
  };

  const int margin = std::min(kRadius, width);
  for (int x = 0; x < margin; ++x) blur_near_end(x);
  FillRow(out + margin, width - 2 * kRadius,
          [=](int x) { return blurred([&](int dx) { return columns[x + kRadius + dx]; }); });
  for (int x = width - margin; x < width; ++x) blur_near_end(x);
}

// Nothing is rounded between the passes, so their order is free; columns first needs one row of
// scratch and no overlap between strips.
template <typename Kernel>
Status Gaussian(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  const auto blur_rows = [&](RowRange rows, Plane<uint16_t> columns) {
    for (int y : rows) {
      Gaussian_ColumnPass<Kernel>(src, y, columns.data);
      Gaussian_RowPass<Kernel>(columns.data, dst.Row(y), src.width);
    }
  };
  return ForEachStripWithScratch<uint16_t>(pool, StripsFor(pool, bands, src.height), {src.width, 1},
                                           blur_rows);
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

}  // namespace lumiset
