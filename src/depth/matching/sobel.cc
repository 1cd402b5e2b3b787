/*
 * Computes the horizontal Sobel derivative of image rows and caps it at kSobelCap either way.
 * SobelRow does the filtering and leaves the stored form to its caller: StereoSobel_Rows shifts
 * the value so that it is not negative, while StereoGradient_Rows keeps the magnitude and zeroes
 * small ones. Rows are mirrored at the top and bottom, but the end columns get a constant.
 */
#include "depth/matching/sobel.h"

#include <cstdlib>

#include "filters/mirror_pad.h"

namespace lumiset {
namespace {

constexpr int kLeastGradient = 3;

template <typename Encode>
void SobelRow(ConstPlane8 image, int y, uint8_t* __restrict out, const Encode& encode) {
  const uint8_t* above = image.Row(MirrorIndex(y - 1, image.height));
  const uint8_t* here = image.Row(y);
  const uint8_t* below = image.Row(MirrorIndex(y + 1, image.height));
  const int last = image.width - 1;
  for (int x = 1; x < last; ++x) {
    // At most 4 * 255 = 1020 in size, so 16 bits suffice.
    const int16_t derivative = (above[x + 1] - above[x - 1]) + 2 * (here[x + 1] - here[x - 1]) +
                               (below[x + 1] - below[x - 1]);
    out[x] = encode(std::min<int16_t>(std::max<int16_t>(derivative, -kSobelCap), kSobelCap));
  }
  out[0] = out[last] = kSobelCap;
}

}  // namespace

void StereoSobel_Rows(ConstPlane8 image, int step, Plane8 out, RowRange rows) {
  for (int y : rows) {
    // Output row y comes from image row y * step, so rows are thinned out but columns are not.
    SobelRow(image, y * step, out.Row(y), [](int16_t capped) { return capped + kSobelCap; });
  }
}

void StereoGradient_Rows(ConstPlane8 image, Plane8 out, RowRange rows) {
  for (int y : rows) {
    SobelRow(image, y, out.Row(y), [](int16_t capped) {
      const int16_t magnitude = std::abs(capped);
      return magnitude < kLeastGradient ? 0 : magnitude;
    });
  }
}

}  // namespace lumiset
