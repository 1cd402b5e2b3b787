/*
 * Adjusts the weights that tell how far a map's pixels count. One pass lifts zeros to 1, and the
 * other fades two strips at the ends of the longer side, working in place on the weights it is
 * given.
 */
#include "depth/confidence.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr double kLargeFaceFraction = 0.18;  // of the longer side

// Without faces the answer is false, so a checked CentrePrior leaves such a picture alone, as it
// does one with a large face.
bool HasOnlySmallFaces(const FaceArrays& faces, int longer_side) {
  const auto is_large = [&](const FaceRect& face) {
    const int64_t side = std::max(int64_t{face.right} - face.left, int64_t{face.bottom} - face.top);
    return static_cast<float>(side) / static_cast<float>(longer_side) > kLargeFaceFraction;
  };
  return faces.count > 0 && std::none_of(faces.rects, faces.rects + faces.count, is_large);
}

int64_t Square(int64_t value) { return value * value; }

// The weights fall to 1 a quarter of the way, in squared distance, from the circle to the corners.
void FadeOutsideCircle(WeightPlane weights, const Rect& strip) {
  // For 400 x 300, circle is 40000, corner 62500 and fade 5625. At x = 0, y = 100 the pixel is
  // 2500 beyond, and a weight of 16384 becomes 16384 * 3125 / 5625 = 9102.
  const int64_t circle = Square(std::max(weights.width, weights.height)) / 4;
  const int64_t corner = (Square(weights.width) + Square(weights.height)) / 4;
  const int64_t fade = (corner - circle) / 4;
  for (int y = strip.top; y < strip.bottom; ++y) {
    int32_t* row = weights.Row(y);
    for (int x = strip.left; x < strip.right; ++x) {
      const int64_t beyond =
          Square(x - weights.width / 2) + Square(y - weights.height / 2) - circle;
      if (beyond <= 0) continue;
      // In a tiny plane `fade` can be 0, but `beyond` is positive here, so the division is not
      // reached.
      row[x] = beyond < fade ? std::max(Saturate<int32_t>(row[x] * (fade - beyond) / fade), 1) : 1;
    }
  }
}

}  // namespace

void FillZerosWithOne(WeightPlane weights) {
  const int width = weights.width;
  for (int y : weights.Rows()) {
    int32_t* row = weights.Row(y);
    for (int x = 0; x < width; ++x) row[x] = row[x] == 0 ? 1 : row[x];
  }
}

void CentrePrior(const FaceArrays& faces, bool face_check, WeightPlane weights) {
  const auto [width, height] = weights.size();
  if (face_check && !HasOnlySmallFaces(faces, std::max(width, height))) return;

  // For 400 x 300 the strips are the first and last 50 columns; what lies between keeps its
  // weights. A square picture has empty strips and does not change.
  const int depth = std::abs(width - height) / 2;
  const Size strip = width > height ? Size{depth, height} : Size{width, depth};
  FadeOutsideCircle(weights, Rect::Of(strip));
  FadeOutsideCircle(weights, Rect::At({width - strip.width, height - strip.height}, strip));
}

}  // namespace lumiset
