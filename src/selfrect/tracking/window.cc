/*
 * Samples a window of pixels at a fractional position and computes exact integer sums over it. A
 * placement, once accepted, fixes the corner and four weights that both kinds of sampling use.
 * Samples lie in rows padded to a multiple of 8, so whole vectors and fixed-length sums need no
 * special case for a tail. Dot relies on the zeros that SampleDerivatives leaves in the padding.
 */
#include "selfrect/tracking/window.h"

#include <cmath>

#include "base/simd.h"

namespace lumiset {
namespace {

// This many products of an intensity (13 bits) and a derivative (12 bits) fit a 32-bit sum.
constexpr int kProductsPerSum = 64;

// Down one column of vectors after another, so that every source row is loaded once.
template <int kDroppedBits, typename T>
void Interpolate(Plane<const T> src, const WindowPlacement& placement, Plane<int16_t> out) {
  // The cap of 8 lanes matters: rows are padded to multiples of 8, so a wider vector would store
  // past the end of a row.
  constexpr hn::CappedTag<int32_t, 8> d;
  constexpr hn::Rebind<int16_t, decltype(d)> d16;
  constexpr hn::Rebind<T, decltype(d)> d_source;
  const auto top_left = hn::Set(d, placement.top_left);
  const auto top_right = hn::Set(d, placement.top_right);
  const auto bottom_left = hn::Set(d, placement.bottom_left);
  const auto bottom_right = hn::Set(d, placement.bottom_right);
  const auto half = hn::Set(d, 1 << (kDroppedBits - 1));
  const Plane<const T> area = src.Crop(Rect::At(placement.corner, out.size()));
  const auto load = [&](int x, int y) {
    return hn::PromoteTo(d, hn::LoadU(d_source, area.Row(y) + x));
  };

  for (int x = 0; x < out.width; x += hn::MaxLanes(d)) {
    // The lower row of one step is the upper row of the next, so the loop reads one row and one
    // column beyond `out`.
    auto left = load(x, 0);
    auto right = load(x + 1, 0);
    for (int y = 0; y < out.height; ++y) {
      const auto top = left * top_left + right * top_right + half;
      left = load(x, y + 1);
      right = load(x + 1, y + 1);
      const auto sum = top + left * bottom_left + right * bottom_right;
      hn::StoreU(hn::DemoteTo(d16, hn::ShiftRight<kDroppedBits>(sum)), d16, out.Row(y) + x);
    }
  }
}

}  // namespace

// The negated test also rejects NaN. The last weight is the remainder, so the four add up to
// exactly 16384 however the others round. At (10.25, 3.5) they are 6144, 2048, 6144 and 2048.
std::optional<WindowPlacement> WindowPlacement::At(float x, float y, Size window, Size level) {
  if (!(x >= -window.width && x < level.width && y >= -window.height && y < level.height)) {
    return std::nullopt;
  }
  constexpr int32_t kOne = 1 << kWeightBits;
  const auto weight = [](float share) { return static_cast<int32_t>(std::rint(share * kOne)); };
  const float left = std::floor(x), top = std::floor(y);
  const float a = x - left, b = y - top;
  const int32_t top_left = weight((1 - a) * (1 - b));
  const int32_t top_right = weight(a * (1 - b));
  const int32_t bottom_left = weight((1 - a) * b);
  return WindowPlacement{{static_cast<int>(left), static_cast<int>(top)},
                         top_left,
                         top_right,
                         bottom_left,
                         kOne - top_left - top_right - bottom_left};
}

// A 21 x 21 window has rows of 24 and 504 samples, rounded up to 512; the last 8 are never sampled
// and stay 0.
Window::Window(Size size)
    : size_(size),
      row_length_(WindowBorder(size).width),
      samples_(RoundUp(row_length_ * size.height, kProductsPerSum)) {}

Plane<int16_t> Window::WholeRows() {
  return Plane<int16_t>::Packed(samples_.data(), {row_length_, size_.height});
}

void Window::SampleIntensities(ConstPlane8 image, const WindowPlacement& placement) {
  Interpolate<WindowPlacement::kWeightBits - kIntensityFractionBits>(image, placement, WholeRows());
}

void Window::SampleDerivatives(Plane<const int16_t> derivatives, const WindowPlacement& placement) {
  const Plane<int16_t> rows = WholeRows();
  Interpolate<WindowPlacement::kWeightBits>(derivatives, placement, rows);
  // Must follow the sampling, which fills the padding too.
  for (int x = size_.width; x < row_length_; ++x) {
    for (int y : rows.Rows()) rows.At(x, y) = 0;
  }
}

int64_t Window::Dot(const Window& derivatives) const {
  int64_t total = 0;
  for (size_t first = 0; first < samples_.size(); first += kProductsPerSum) {
    const int16_t* a = samples_.data() + first;
    const int16_t* b = derivatives.samples_.data() + first;
    int32_t sum = 0;
    for (int i = 0; i < kProductsPerSum; ++i) sum += a[i] * b[i];
    total += sum;
  }
  return total;
}

// Skips the padding, which holds real samples after SampleIntensities. Between intensities the sum
// is in 1/32 grey level.
int64_t Window::SumOfAbsoluteDifferences(const Window& other) const {
  int64_t total = 0;
  for (int y = 0; y < size_.height; ++y) {
    for (int i = y * row_length_; i < y * row_length_ + size_.width; ++i) {
      total += std::abs(samples_[i] - other.samples_[i]);
    }
  }
  return total;
}

}  // namespace lumiset
