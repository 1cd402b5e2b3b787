/*
 * Compares a window with a bilinear sample of the second image and sums the products a tracker
 * needs, in unsigned arithmetic. The mismatch pass checks the planes, and the window pass runs it
 * first and relies on that check before reading the gradients itself. Sums are gathered in locals,
 * so a null plane leaves the outputs as they were.
 */
#include "imagelib/ops/tracker_sums.h"

namespace lumiset {

Status LucasKanade_Mismatch(const TrackedWindow& window, MismatchSums& mismatch) {
  constexpr uint32_t kOne = 256;
  if (!window.first.data || !window.second.data || !window.gradients.data) {
    return Status::kNullArgument;
  }
  MismatchSums sums = {};
  for (int y : window.first.Rows()) {
    const auto between_rows = [&](int x) {
      return window.top_weight * window.second.At(x, y) +
             (kOne - window.top_weight) * window.second.At(x, y + 1);
    };
    for (int x = 0; x < window.first.width; ++x) {
      // The two weightings bring in 256 twice and one is divided out, so the sample keeps 8
      // fraction bits.
      const uint32_t sampled = (window.left_weight * between_rows(x) +
                                (kOne - window.left_weight) * between_rows(x + 1)) /
                               kOne;
      // A negative difference wraps, yet the products stay right modulo 2^32: 10 against a sample
      // of 12 gives 2560 - 3072 = -512, and a gradient of 3 adds -1536.
      const uint32_t difference = kOne * window.first.At(x, y) - sampled;
      sums.bx += difference * window.gradients.At(x, y).x;
      sums.by += difference * window.gradients.At(x, y).y;
    }
  }
  mismatch = sums;
  return Status::kOk;
}

Status LucasKanade_WindowSums(const TrackedWindow& window, MismatchSums& mismatch,
                              GradientSums& products) {
  RETURN_IF_ERROR(LucasKanade_Mismatch(window, mismatch));
  GradientSums sums = {};
  for (int y : window.first.Rows()) {
    for (int x = 0; x < window.first.width; ++x) {
      const uint32_t along_x = window.gradients.At(x, y).x;
      const uint32_t along_y = window.gradients.At(x, y).y;
      sums.gxx += along_x * along_x;
      sums.gxy += along_x * along_y;
      sums.gyy += along_y * along_y;
    }
  }
  products = sums;
  return Status::kOk;
}

}  // namespace lumiset
