/*
 * Computes the blob response at a pixel from eight box sums of the integral image, and searches
 * such responses for peaks. The cost is the same for every filter size. FastHessian_Strongest
 * evaluates the filter anew at each pixel of its window, while IsStrictPeak reads responses
 * computed before.
 */
#include "surf_matcher/fast_hessian.h"

namespace lumiset {
namespace {

// 0.9, by which boxes overstate the mixed derivative.
constexpr int kMixedWeight = 3686;
constexpr int kMixedWeightBits = 12;

constexpr uint32_t Wrapping(int64_t value) { return static_cast<uint32_t>(value); }

}  // namespace

HessianResponse FastHessian_Response(IntegralPlane integral, Point at, HessianFilter filter) {
  const auto box = [=](int top, int left, int rows, int columns) {
    return IntegralImage_BoxSum(integral, at.y + top, at.x + left, rows, columns);
  };
  const int lobe = filter.Lobe();
  const int border = filter.Border();
  const int across = 2 * lobe - 1;
  // Lobes weighted 1, -2, 1: the whole box minus three times its middle. For side 9 on a flat
  // patch of value v that is 45v - 3 * 15v = 0.
  const int32_t xx =
      box(1 - lobe, -border, across, filter.side) - 3 * box(1 - lobe, -lobe / 2, across, lobe);
  const int32_t yy =
      box(-border, 1 - lobe, filter.side, across) - 3 * box(-lobe / 2, 1 - lobe, lobe, across);
  const int32_t xy = box(-lobe, 1, lobe, lobe) + box(1, -lobe, lobe, lobe) -
                     box(-lobe, -lobe, lobe, lobe) - box(1, 1, lobe, lobe);
  // The product needs 64 bits. The shift rounds down: 100 becomes 89, and -100 becomes -90.
  const uint32_t mixed = Wrapping(int64_t{xy} * kMixedWeight >> kMixedWeightBits);
  return {static_cast<int32_t>(Wrapping(xx) * Wrapping(yy) - mixed * mixed), xx + yy};
}

bool IsStrictPeak(Plane<const int32_t> responses, int x, int y) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      // An equal neighbour disqualifies too, so a plateau has no peak.
      if ((dx != 0 || dy != 0) && responses.At(x + dx, y + dy) >= responses.At(x, y)) return false;
    }
  }
  return true;
}

SurfCandidate FastHessian_Strongest(IntegralPlane integral, const Rect& window,
                                    HessianFilter filter) {
  SurfCandidate best = {{window.left, window.top}};
  for (int x = window.right - 1; x >= window.left; --x) {
    for (int y = window.top; y < window.bottom; ++y) {
      const HessianResponse here = FastHessian_Response(integral, {x, y}, filter);
      // Later pixels win ties, so the scan order decides them: of equal responses at (5, 1), (4,
      // 2) and (4, 3) the last is kept.
      if (here.determinant >= best.response) best = {{x, y}, here.trace > 0, here.determinant};
    }
  }
  return best;
}

}  // namespace lumiset
