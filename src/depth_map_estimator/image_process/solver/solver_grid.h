// The sparse bilateral grid of a colour image: a vertex for each colour that occurs in each square
// cell, with 32 levels to a channel.
#pragma once

#include <array>

#include "depth_map_estimator/image_process/solver/sparse_matrix.h"

namespace lumiset {

// The three levels of a colour, the first channel's in the highest bits.
using ColorKey = uint16_t;
inline constexpr int kKeyLevelBits = 5;

constexpr ColorKey ColorKey_Of(const Pixel3& pixel) {
  int key = 0;
  for (int value : pixel.channel) key = key << kKeyLevelBits | value >> (8 - kKeyLevelBits);
  return static_cast<ColorKey>(key);
}

// The sum of the differences of the three levels.
int ColorKey_Distance(ColorKey a, ColorKey b);

// Vertices are numbered cell by cell, and within a cell as their colours first occur.
struct SolverGrid {
  PlaneBuffer<int32_t> vertex_of_pixel;
  MsrMatrix blur;  // 10 on the diagonal, and the weights between neighbouring vertices
};

// Cells of 5 pixels, or of 10 in an image of more than 97200. Neighbours, of weight 1, are one step
// apart in exactly one of the five dimensions. The guide is not empty.
Status SolverGrid_Build(MemContext context, Plane<const Pixel3> guide, SolverGrid& grid);

// Cells of 15 or 30 pixels. Vertices of one cell or of two adjacent ones are neighbours up to three
// steps apart, and each step after the first halves their weight.
Status SolverGrid_BuildWeighted(MemContext context, Plane<const Pixel3> guide, SolverGrid& grid);

// Full-range Y, Cb and Cr of a pixel in the order R, G, B.
constexpr std::array<int32_t, 3> RgbToYCbCr(const Pixel3& pixel) {
  constexpr int kOne = 1 << 20;
  constexpr int kHalf = kOne / 2;
  const int r = pixel.channel[0], g = pixel.channel[1], b = pixel.channel[2];
  return {(313524 * r + 615514 * g + 119538 * b + kHalf) / kOne,
          (-176933 * r - 347355 * g + (b + 1) * kHalf) / kOne + 128,
          ((r + 1) * kHalf - 439026 * g - 85262 * b) / kOne + 128};
}

}  // namespace lumiset
