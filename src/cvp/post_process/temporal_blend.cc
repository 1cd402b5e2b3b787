/*
 * Mixes each pixel of a map with a colour-weighted mean from the previous map, taken around the
 * place the pixel came from. A row is handled in pieces of at most kPiece pixels. For each piece,
 * AddRow gathers weights and weighted values from the nearby previous rows, and BlendPiece then
 * turns the sums into new bytes in place.
 */
#include "cvp/post_process/temporal_blend.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "base/saturate.h"

namespace lumiset {
namespace {

// Keeps the weight finite for equal colours. The distance runs from 15 to 15 + 3 * 255 = 780, so
// one neighbour adds at least 1/780, far above kLeastWeight; a smaller sum means that no neighbour
// was found.
constexpr int kColorDistanceBias = 15;
constexpr float kLeastWeight = 1e-5f;

// Rows are worked through in pieces whose sums fit on the stack.
constexpr int kPiece = 256;

// Colours with each channel in an array of its own, so that the loops over them vectorise.
struct Channels {
  void Load(const Pixel3* __restrict pixels, int count) {
    for (int i = 0; i < count; ++i) {
      for (int c = 0; c < 3; ++c) values[c][i] = pixels[i].channel[c];
    }
  }

  // Two more than a piece, for the neighbour column on either side.
  uint8_t values[3][kPiece + 2];
};

struct WeightedSums {
  std::array<float, kPiece> weights = {};
  std::array<float, kPiece> values = {};
};

// Adds one row's three neighbours to the sums of a piece, whose first pixel was at column `origin`.
void AddRow(const Channels& colors, int count, const uint8_t* row, const Pixel3* row_colors,
            int width, int origin, WeightedSums& __restrict sums) {
  // The previous columns that the piece can touch, cut to the plane. At origin -5 with 256 pixels
  // and a width of 640 they are 0 to 251.
  const int left = std::max(origin - 1, 0);
  const int right = std::min(origin + count + 1, width);
  if (left >= right) return;
  Channels before;
  before.Load(row_colors + left, right - left);
  for (int offset = origin - 1; offset <= origin + 1; ++offset) {
    const int end = std::min(count, right - offset);
    // The bounds keep i + offset between `left` and `right`, so pixels without a neighbour at this
    // offset get nothing added.
    for (int i = std::max(0, left - offset); i < end; ++i) {
      int distance = kColorDistanceBias;
      for (int c = 0; c < 3; ++c) {
        distance += std::abs(colors.values[c][i] - before.values[c][i + offset - left]);
      }
      const float weight = 1.0f / distance;
      sums.weights[i] += weight;
      sums.values[i] += weight * row[i + offset];
    }
  }
}

void BlendPiece(uint8_t* __restrict values, int count, const WeightedSums& sums, float alpha) {
  for (int i = 0; i < count; ++i) {
    const float value = values[i];
    const float mean = sums.weights[i] >= kLeastWeight ? sums.values[i] / sums.weights[i] : value;
    // The 0.5 rounds to nearest. With value 100, mean 120 and alpha 0.75 the sum is 105.5, stored
    // as 105.
    const float blended = value + (1 - alpha) * (mean - value) + 0.5f;
    values[i] = static_cast<int>(std::min(255.0f, std::max(0.0f, blended)));
  }
}

}  // namespace

void CvpMap_TemporalBlend(Plane8 map, Plane<const Pixel3> guide, ConstPlane8 previous_map,
                          Plane<const Pixel3> previous_guide, GlobalShift motion, float alpha) {
  const Point shift = {Saturate<int16_t>(motion.x), Saturate<int16_t>(motion.y)};
  for (int y : map.Rows()) {
    // The three rows around the origin of row y: for y = 10 and a shift of 3, rows 6 to 8.
    const RowRange rows = {std::max(y - shift.y - 1, 0), std::min(y - shift.y + 2, map.height)};
    for (int x = 0; x < map.width; x += kPiece) {
      const int count = std::min(kPiece, map.width - x);
      Channels colors;
      colors.Load(guide.Row(y) + x, count);
      WeightedSums sums;
      for (int row : rows) {
        AddRow(colors, count, previous_map.Row(row), previous_guide.Row(row), map.width,
               x - shift.x, sums);
      }
      BlendPiece(map.Row(y) + x, count, sums, alpha);
    }
  }
}

}  // namespace lumiset
