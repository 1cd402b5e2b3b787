// Weighted means over a disk, for a vector of neighbouring pixels at once. `d` has int32 lanes, and
// `position` is the first pixel's in the integral images.
#pragma once

#include <span>

#include "base/simd.h"
#include "dof/blur/disk_kernel.h"
#include "dof/blur/integrals.h"

namespace lumiset {

inline constexpr int kLayerFractionBits = 16;
inline constexpr int32_t kOneLayer = 1 << kLayerFractionBits;

// The rectangles of one kernel, wherever they are listed.
using DiskCorners = std::span<const CornerOffsets>;

inline DiskCorners CornersOf(const DiskKernel& kernel) { return kernel.offsets; }

// Kernel k of the tables. Their offsets are those of a bank's kernels, four to a rectangle.
inline DiskCorners CornersOf(const KernelOffsetTables& tables, int k) {
  return {reinterpret_cast<const CornerOffsets*>(tables.offsets[k]),
          tables.counts[k] * sizeof(int32_t) / sizeof(CornerOffsets)};
}

namespace internal {

template <typename D>
HWY_INLINE hn::Vec<D> RectangleSum(D d, const uint32_t* sums, const CornerOffsets& corners) {
  return (hn::LoadU(d, sums + corners.bottom_right) - hn::LoadU(d, sums + corners.bottom_left)) -
         (hn::LoadU(d, sums + corners.top_right) - hn::LoadU(d, sums + corners.top_left));
}

// The exact integer quotient, 0 without any weight. That of the floats is off by one at most, and
// the remainder tells which way.
template <typename D, typename Sums>
HWY_INLINE hn::Vec<D> MeanOf(D d, Sums values, Sums weights) {
  const hn::RebindToUnsigned<D> du;
  const hn::RebindToFloat<D> df;
  const auto one = hn::Set(d, 1);
  const auto divisor = hn::Max(hn::BitCast(d, weights), one);
  const auto guess = hn::ConvertTo(
      d, hn::Div(hn::ConvertTo(df, hn::BitCast(d, values)), hn::ConvertTo(df, divisor)));
  const auto remainder = hn::BitCast(d, values - hn::BitCast(du, guess) * hn::BitCast(du, divisor));
  return guess + hn::ShiftRight<31>(remainder) + hn::IfThenZeroElse(remainder < divisor, one);
}

}  // namespace internal

template <typename D>
HWY_INLINE hn::Vec<D> DiskMean(D d, DiskCorners kernel, const Integrals<1>& integrals,
                               ptrdiff_t position) {
  const hn::RebindToUnsigned<D> du;
  const uint32_t* weight_sum = integrals.weight_sum.data + position;
  const uint32_t* value_sum = integrals.value_sums[0].data + position;
  auto weights = hn::Zero(du), values = hn::Zero(du);
  for (const CornerOffsets& corners : kernel) {
    weights += internal::RectangleSum(du, weight_sum, corners);
    values += internal::RectangleSum(du, value_sum, corners);
  }
  return internal::MeanOf(d, values, weights);
}

// Moves from `start` towards the disk mean by `fraction`, from 0 to kOneLayer.
template <typename D>
HWY_INLINE hn::Vec<D> DiskMeanBlend(D d, DiskCorners kernel, const Integrals<1>& integrals,
                                    ptrdiff_t position, hn::Vec<D> start, hn::Vec<D> fraction) {
  const auto step = (DiskMean(d, kernel, integrals, position) - start) * fraction;
  return start + hn::ShiftRight<kLayerFractionBits>(step + hn::Set(d, kOneLayer / 2));
}

// Each lane holds a pair, its first sample in the low byte.
template <typename D>
HWY_INLINE hn::Vec<D> DiskMeanChroma(D d, DiskCorners kernel, const Integrals<2>& integrals,
                                     ptrdiff_t position) {
  const hn::RebindToUnsigned<D> du;
  const uint32_t* weight_sum = integrals.weight_sum.data + position;
  const uint32_t* first_sum = integrals.value_sums[0].data + position;
  const uint32_t* second_sum = integrals.value_sums[1].data + position;
  auto weights = hn::Zero(du), first = hn::Zero(du), second = hn::Zero(du);
  for (const CornerOffsets& corners : kernel) {
    weights += internal::RectangleSum(du, weight_sum, corners);
    first += internal::RectangleSum(du, first_sum, corners);
    second += internal::RectangleSum(du, second_sum, corners);
  }
  return internal::MeanOf(d, first, weights) |
         hn::ShiftLeft<8>(internal::MeanOf(d, second, weights));
}

}  // namespace lumiset
