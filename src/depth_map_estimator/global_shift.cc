/*
 * Finds the single translation that best carries one gray frame onto the next, and moves a map by
 * such a translation. The estimate is a least-squares fit: a frame pair holds the planes with a
 * brightness bias and a map threshold, sums gradient products over a sparse grid, and a 2 x 2
 * system turns the sums into a step. The step is added to the guess and the sums are taken again
 * at the new place until the steps become small. Applying a shift is separate and uses no state of
 * the estimate.
 */
#include "depth_map_estimator/global_shift.h"

#include <cmath>
#include <numeric>

#include "depth_map_estimator/image_process/interpolate.h"

namespace lumiset {
namespace {

// The margin also covers the gradients, which read one pixel to each side. A frame of 20 pixels or
// fewer along an axis yields no samples, so the determinant is 0 and the guess is returned.
constexpr int kBorder = 10;
constexpr int kGridStep = 2;
constexpr int kMaxRefinements = 15;
constexpr float kSettledPixels = 0.03f;
constexpr double kLeastDeterminant = 100;

int64_t SumOf(ConstPlane8 plane) {
  int64_t sum = 0;
  for (int y : plane.Rows()) sum += std::accumulate(plane.Row(y), plane.Row(y) + plane.width, 0);
  return sum;
}

// The products of the gradients with one another, and with the differences of the two frames.
struct NormalSums {
  int64_t xx = 0, xy = 0, yy = 0;
  int64_t x = 0, y = 0;
};

struct FramePair {
  NormalSums SumsAt(GlobalShift shift) const {
    NormalSums sums;
    for (int y = kBorder; y < previous.height - kBorder; y += kGridStep) {
      const float v = static_cast<float>(y) + shift.y;
      // A position below height - 1 truncates to a row of at most height - 2, so the row after it
      // exists too. Written as a negation, the test also rejects NaN.
      if (!(v > -1 && v < static_cast<float>(current.height - 1))) continue;
      for (int x = kBorder; x < previous.width - kBorder; x += kGridStep) {
        const float u = static_cast<float>(x) + shift.x;
        if (!(u > -1 && u < static_cast<float>(current.width - 1))) continue;
        // The comparison is strict: with a factor of 1, a uniform map lets no pixel take part.
        if (map.At(x, y) < threshold) AddPixel(x, y, u, v, sums);
      }
    }
    return sums;
  }

  void AddPixel(int x, int y, float u, float v, NormalSums& sums) const {
    const int gx = (previous.At(x + 1, y) - previous.At(x - 1, y)) / 2;
    const int gy = (previous.At(x, y + 1) - previous.At(x, y - 1)) / 2;
    const int column = static_cast<int>(u);
    const int row = static_cast<int>(v);
    const float moved = Bilinear(current, column, row, u - column, v - row);
    // The bias is the mean of `current` less that of `previous`, so an even change in brightness
    // cancels: 100 against 110 with a bias of 10 gives 0.
    const int difference = static_cast<int>(previous.At(x, y) - moved + bias);
    sums.xx += gx * gx;
    sums.xy += gx * gy;
    sums.yy += gy * gy;
    sums.x += gx * difference;
    sums.y += gy * difference;
  }

  ConstPlane8 previous;
  ConstPlane8 current;
  ConstPlane8 map;
  float bias;
  float threshold;
};

}  // namespace

GlobalShift GlobalShift_Estimate(ConstPlane8 previous, ConstPlane8 current, ConstPlane8 map,
                                 GlobalShift guess, float factor) {
  // Also keeps the area below from being a zero divisor.
  if (previous.Empty()) return guess;
  const auto area = static_cast<float>(previous.size().Area());
  const FramePair pair = {previous, current, map,
                          static_cast<float>(SumOf(current) - SumOf(previous)) / area,
                          factor * static_cast<float>(SumOf(map)) / area};

  // Gauss-Newton steps, all with the matrix of the first.
  NormalSums sums = pair.SumsAt(guess);
  const double xx = sums.xx, xy = sums.xy, yy = sums.yy;
  const double determinant = xx * yy - xy * xy;
  if (std::abs(determinant) < kLeastDeterminant) return guess;
  for (int refinements = 0;; ++refinements) {
    // Cramer's rule. With xx = 200, yy = 100, xy = 0, x = 50 and y = -20, the determinant is 20000
    // and the step is (0.25, -0.2).
    const GlobalShift step = {static_cast<float>((sums.x * yy - sums.y * xy) / determinant),
                              static_cast<float>((sums.y * xx - sums.x * xy) / determinant)};
    guess = guess + step;
    // The first step never counts as settled, so between 2 and 16 steps are taken, and the last is
    // included in the result.
    const bool settled = refinements > 0 && Reach(step) < kSettledPixels;
    if (settled || refinements == kMaxRefinements) return guess;
    sums = pair.SumsAt(guess);
  }
}

void GlobalShift_Apply(ConstPlane8 src, Plane8 dst, GlobalShift shift) {
  for (int y : dst.Rows()) {
    const uint8_t* in = src.Row(ClampedIndex(static_cast<float>(y) - shift.y, 0, src.height - 1));
    // Source rows are read while rows are written, so `src` and `dst` must not overlap.
    uint8_t* __restrict out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) {
      out[x] = in[ClampedIndex(static_cast<float>(x) - shift.x, 0, src.width - 1)];
    }
  }
}

}  // namespace lumiset
