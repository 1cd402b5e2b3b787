#include "video/render/blur.h"

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <type_traits>

#include "filters/strips.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

template <size_t kCount>
using Taps = std::array<uint16_t, kCount>;

constexpr Taps<3> kTaps3 = {1, 2, 1};
constexpr Taps<5> kTaps5 = {1, 4, 6, 4, 1};
constexpr Taps<7> kTaps7 = {8, 28, 56, 72, 56, 28, 8};
constexpr Taps<9> kTaps9 = {4, 13, 30, 51, 60, 51, 30, 13, 4};

template <size_t kCount>
constexpr int WeightBits(const Taps<kCount>& taps) {
  return std::countr_zero(std::accumulate(taps.begin(), taps.end(), 0u));
}

// Sums `width` pixels of kChannels bytes across, each byte with the same byte of its neighbours.
// The sums of every family fit in 16 bits. The taps are symmetric, so mirrored samples are added
// before they are weighted.
template <const auto& kTaps, int kChannels>
void RowPass(const uint8_t* __restrict src, uint16_t* __restrict out, int width) {
  constexpr int kRadius = kTaps.size() / 2;
  constexpr int kReach = kRadius * kChannels;
  static_assert(255u << WeightBits(kTaps) <= UINT16_MAX);
  const int bytes = width * kChannels;
  const auto near_end = [=](int x) {
    const int channel = x % kChannels;
    const int pixel = x / kChannels;
    uint16_t sum = 0;
    for (int i = -kRadius; i <= kRadius; ++i) {
      sum += kTaps[kRadius + i] * src[std::clamp(pixel + i, 0, width - 1) * kChannels + channel];
    }
    return sum;
  };
  const int margin = std::min(kReach, bytes);
  for (int x = 0; x < margin; ++x) out[x] = near_end(x);
  for (int x = margin; x < bytes - kReach; ++x) {
    uint16_t sum = kTaps[kRadius] * src[x];
    for (int i = 1; i <= kRadius; ++i) {
      sum += kTaps[kRadius + i] * (src[x - i * kChannels] + src[x + i * kChannels]);
    }
    out[x] = sum;
  }
  for (int x = std::max(margin, bytes - kReach); x < bytes; ++x) out[x] = near_end(x);
}

// Combines one row of sums for each tap into `bytes` output bytes, rounding once.
template <const auto& kTaps>
void ColumnPass(const uint16_t* const* rows, uint8_t* __restrict out, int bytes) {
  constexpr int kRadius = kTaps.size() / 2;
  constexpr int kBits = 2 * WeightBits(kTaps);
  using Sum =
      std::conditional_t<(255u << kBits) + (1u << (kBits - 1)) <= UINT16_MAX, uint16_t, uint32_t>;
  const uint16_t* centre = rows[kRadius];
  for (int x = 0; x < bytes; ++x) {
    Sum sum = (Sum{1} << (kBits - 1)) + Sum{kTaps[kRadius]} * centre[x];
    for (int i = 1; i <= kRadius; ++i) {
      sum +=
          Sum{kTaps[kRadius + i]} * static_cast<Sum>(rows[kRadius - i][x] + rows[kRadius + i][x]);
    }
    out[x] = static_cast<uint8_t>(sum >> kBits);
  }
}

// Keeps the filtered source rows around the output row in `ring`, filtering each source row of the
// band once; rows beyond the plane repeat its edge rows.
template <size_t kTapCount, typename Pixel, auto kRowFilter, auto kColumnStep>
void BlurRows(Plane<const Pixel> src, Plane<Pixel> dst, RowRange rows, Plane<uint16_t> ring) {
  constexpr int kRadius = kTapCount / 2;
  std::array<uint16_t*, kTapCount> window;
  for (size_t i = 0; i < kTapCount; ++i) {
    window[i] = ring.Row(i);
    kRowFilter(src.ClampedRow(rows.first - kRadius + static_cast<int>(i)), window[i], src.width);
  }
  for (int y : rows) {
    kColumnStep(window.data(), dst.Row(y), src.width);
    if (y + 1 == rows.last) break;
    std::rotate(window.begin(), window.begin() + 1, window.end());
    kRowFilter(src.ClampedRow(y + 1 + kRadius), window.back(), src.width);
  }
}

template <size_t kTapCount, typename Pixel, typename RunRows>
Status BlurBands(ParallelEngine* pool, int bands, Plane<const Pixel> src, Plane<Pixel> dst,
                 MemContext scratch, RunRows run_rows) {
  const Size ring = {src.width * static_cast<int>(sizeof(Pixel)), static_cast<int>(kTapCount)};
  return ForEachStripWithScratch<uint16_t>(
      pool, BandsFor(pool, bands, src.height), ring,
      [&](RowRange rows, Plane<uint16_t> sums) { run_rows(src, dst, rows, sums); }, scratch);
}

}  // namespace

void VideoBlur_Row5(const uint8_t* src, uint16_t* out, int width) {
  RowPass<kTaps5, 1>(src, out, width);
}
void VideoBlur_Row7(const uint8_t* src, uint16_t* out, int width) {
  RowPass<kTaps7, 1>(src, out, width);
}
void VideoBlur_Row9(const uint8_t* src, uint16_t* out, int width) {
  RowPass<kTaps9, 1>(src, out, width);
}
void VideoBlur_Row3Pairs(const ChromaPair* src, uint16_t* out, int pairs) {
  RowPass<kTaps3, 2>(reinterpret_cast<const uint8_t*>(src), out, pairs);
}
void VideoBlur_Row5Pairs(const ChromaPair* src, uint16_t* out, int pairs) {
  RowPass<kTaps5, 2>(reinterpret_cast<const uint8_t*>(src), out, pairs);
}

void VideoBlur_Col5(const uint16_t* const* rows, uint8_t* out, int width) {
  ColumnPass<kTaps5>(rows, out, width);
}
void VideoBlur_Col7(const uint16_t* const* rows, uint8_t* out, int width) {
  ColumnPass<kTaps7>(rows, out, width);
}
void VideoBlur_Col9(const uint16_t* const* rows, uint8_t* out, int width) {
  ColumnPass<kTaps9>(rows, out, width);
}
void VideoBlur_Col3Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs) {
  ColumnPass<kTaps3>(rows, reinterpret_cast<uint8_t*>(out), 2 * pairs);
}
void VideoBlur_Col5Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs) {
  ColumnPass<kTaps5>(rows, reinterpret_cast<uint8_t*>(out), 2 * pairs);
}

void VideoBlur_Luma5Rows(ConstPlane8 src, Plane8 dst, RowRange rows, Plane<uint16_t> ring) {
  BlurRows<kTaps5.size(), uint8_t, VideoBlur_Row5, VideoBlur_Col5>(src, dst, rows, ring);
}
void VideoBlur_Luma7Rows(ConstPlane8 src, Plane8 dst, RowRange rows, Plane<uint16_t> ring) {
  BlurRows<kTaps7.size(), uint8_t, VideoBlur_Row7, VideoBlur_Col7>(src, dst, rows, ring);
}
void VideoBlur_Luma9Rows(ConstPlane8 src, Plane8 dst, RowRange rows, Plane<uint16_t> ring) {
  BlurRows<kTaps9.size(), uint8_t, VideoBlur_Row9, VideoBlur_Col9>(src, dst, rows, ring);
}
void VideoBlur_Chroma3Rows(ConstChromaPlane src, ChromaPlane dst, RowRange rows,
                           Plane<uint16_t> ring) {
  BlurRows<kTaps3.size(), ChromaPair, VideoBlur_Row3Pairs, VideoBlur_Col3Pairs>(src, dst, rows,
                                                                                ring);
}
void VideoBlur_Chroma5Rows(ConstChromaPlane src, ChromaPlane dst, RowRange rows,
                           Plane<uint16_t> ring) {
  BlurRows<kTaps5.size(), ChromaPair, VideoBlur_Row5Pairs, VideoBlur_Col5Pairs>(src, dst, rows,
                                                                                ring);
}

Status VideoBlur_Luma5(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<kTaps5.size()>(pool, bands, src, dst, scratch, VideoBlur_Luma5Rows);
}
Status VideoBlur_Luma7(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<kTaps7.size()>(pool, bands, src, dst, scratch, VideoBlur_Luma7Rows);
}
Status VideoBlur_Luma9(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<kTaps9.size()>(pool, bands, src, dst, scratch, VideoBlur_Luma9Rows);
}
Status VideoBlur_Chroma3(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch) {
  return BlurBands<kTaps3.size()>(pool, bands, src, dst, scratch, VideoBlur_Chroma3Rows);
}
Status VideoBlur_Chroma5(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch) {
  return BlurBands<kTaps5.size()>(pool, bands, src, dst, scratch, VideoBlur_Chroma5Rows);
}

Status VideoEngine_BlurLayers(MemContext scratch, ParallelEngine* pool, BlurMode mode,
                              const Layer& quarter, const Layer& blurred_quarter,
                              const Layer& blurred_half) {
  ParallelEngine* quarter_pool = PoolFor(pool, quarter.luma.size());
  const auto blur = [&](auto luma, auto chroma) -> Status {
    RETURN_IF_ERROR(luma(quarter_pool, kVideoBands, quarter.luma, blurred_quarter.luma, scratch));
    return chroma(quarter_pool, kVideoBands, quarter.chroma, blurred_quarter.chroma, scratch);
  };
  switch (mode) {
    case BlurMode::kLight:
      RETURN_IF_ERROR(blur(VideoBlur_Luma5, VideoBlur_Chroma3));
      break;
    case BlurMode::kMedium:
      RETURN_IF_ERROR(blur(VideoBlur_Luma7, VideoBlur_Chroma3));
      break;
    case BlurMode::kStrong:
      RETURN_IF_ERROR(blur(VideoBlur_Luma9, VideoBlur_Chroma5));
      break;
  }
  ParallelEngine* half_pool = PoolFor(pool, blurred_half.luma.size());
  RETURN_IF_ERROR(
      VideoUpsample_Luma2x(half_pool, kVideoBands, blurred_quarter.luma, blurred_half.luma));
  return VideoUpsample_Chroma2x(half_pool, kVideoBands, blurred_quarter.chroma,
                                blurred_half.chroma);
}

}  // namespace lumiset
