/*
 * Checks how image pairs are arranged for the matcher and how its tiled output is read back.
 * AlignPair works in place on planes whose pixels name their own position, so each expected row
 * shows where its pixels came from. UnpackTiles reads a hand-built tile layout in which the
 * disparity encodes the coordinates, which makes every sample traceable. Both treat the rotation
 * as a number of quarter turns and must agree on its direction, since one undoes the other.
 */
#include "cvp/pair_layout.h"

#include <vector>

#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Rows = std::vector<std::vector<int>>;

// All rows must be as long as the first, and there must be at least one.
TestPlane8 PlaneOf(const Rows& rows) {
  return TestPlane8::Of({int(rows[0].size()), int(rows.size())},
                        [&](int x, int y) { return rows[y][x]; });
}

Rows RowsOf(ConstPlane8 plane) {
  Rows rows(plane.height, std::vector<int>(plane.width));
  for (int y : plane.Rows()) {
    for (int x = 0; x < plane.width; ++x) rows[y][x] = plane.At(x, y);
  }
  return rows;
}

// A pixel is 10 y + x, and 100 more in the main image.
const Rows kAux = {{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}};
const Rows kMain = {
    {100, 101, 102, 103, 104}, {110, 111, 112, 113, 114}, {120, 121, 122, 123, 124}};

// Rotation 0 slides the image left by -min and rotation 3 slides it up by -min; rotation 1 slides
// it down by max. Rotation 2 first mirrors the rows of both images and then slides the auxiliary
// one left by max. With min = -2, the row 0 1 2 3 4 becomes 2 3 4 3 4: pixels that nothing moves
// onto keep what they had. No slide happens when the distance is not positive or reaches the full
// side, as with -5 on a width of 5.
TEST(AlignPair, SlidesTheAuxiliaryImageToTheFarEndOfTheRange) {
  const struct {
    int rotation, min, max;
    Rows main, aux;
  } cases[] = {
      {0, -2, 4, kMain, {{2, 3, 4, 3, 4}, {12, 13, 14, 13, 14}, {22, 23, 24, 23, 24}}},
      {0, 1, 4, kMain, kAux},
      {0, -5, 4, kMain, kAux},
      {2,
       -2,
       3,
       {{104, 103, 102, 101, 100}, {114, 113, 112, 111, 110}, {124, 123, 122, 121, 120}},
       {{1, 0, 2, 1, 0}, {11, 10, 12, 11, 10}, {21, 20, 22, 21, 20}}},
      {2,
       -2,
       5,
       {{104, 103, 102, 101, 100}, {114, 113, 112, 111, 110}, {124, 123, 122, 121, 120}},
       {{4, 3, 2, 1, 0}, {14, 13, 12, 11, 10}, {24, 23, 22, 21, 20}}},
      {1, -2, 2, kMain, {{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}, {0, 1, 2, 3, 4}}},
      {1, -2, 1, kMain, {{0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}}},
      {1, -2, 3, kMain, kAux},
      {3, -1, 2, kMain, {{10, 11, 12, 13, 14}, {20, 21, 22, 23, 24}, {20, 21, 22, 23, 24}}},
      {3, 0, 2, kMain, kAux},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << ": " << c.min << ".." << c.max);
    TestPlane8 main = PlaneOf(kMain);
    TestPlane8 aux = PlaneOf(kAux);
    AlignPair({.main = main,
               .aux = aux,
               .rotation = c.rotation,
               .min_disparity = c.min,
               .max_disparity = c.max});
    EXPECT_EQ(RowsOf(main), c.main);
    EXPECT_EQ(RowsOf(aux), c.aux);
  }
}

// Outputs for an 8 x 8 image whose pixel (x, y) has the disparity 8 y + x, valid where x + y is a
// multiple of 3, laid out in tiles of 4 x 4.
struct Tiles {
  // Each tile takes 16 disparity bytes and two occlusion bytes, one bit per pixel and two rows per
  // byte. Pixel (5, 4) is at (1, 0) in tile (1, 1): its disparity 37 goes to byte 32 + 16 + 1 =
  // 49, and as 5 + 4 is a multiple of 3, bit 1 of byte 4 + 2 = 6 is set. A set bit means valid.
  Tiles() {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const int tile_x = x / 4, tile_y = y / 4, in_x = x % 4, in_y = y % 4;
        disparity[tile_y * kSide * 4 + tile_x * 16 + in_y * 4 + in_x] = kSide * y + x;
        if ((x + y) % 3 == 0) {
          occlusion[tile_y * kSide / 2 + tile_x * 2 + in_y / 2] |= 1 << (in_x + 4 * (in_y % 2));
        }
      }
    }
  }

  static constexpr int kSide = 8;
  uint8_t disparity[kSide * kSide] = {};
  // Must start at zero, because the constructor only sets bits.
  uint8_t occlusion[kSide * kSide / 8] = {};
};

// Samples are rounded down: three outputs across 8 pixels read 0, 2 and 5, and two read 0 and 4.
// For rotation 1, output (1, 0) reads the image at (4, 2), which holds 8 * 2 + 4 = 20 and is valid
// because 4 + 2 is a multiple of 3. Rotation 2 reverses the columns but not the rows, matching the
// mirrored rows of AlignPair.
TEST(UnpackTiles, SamplesEveryThirdPixelAndUndoesTheTurn) {
  // At a third of the size, output pixel (c, r) samples the image at (xc, yc) of the table.
  const struct {
    int rotation;
    Size output;
    int xc[2][3], yc[2][3];  // by output row, then column
  } cases[] = {
      {0, {3, 2}, {{0, 2, 5}, {0, 2, 5}}, {{0, 0, 0}, {4, 4, 4}}},
      {2, {3, 2}, {{5, 2, 0}, {5, 2, 0}}, {{0, 0, 0}, {4, 4, 4}}},
      {1, {3, 2}, {{4, 4, 4}, {0, 0, 0}}, {{0, 2, 5}, {0, 2, 5}}},
      {3, {3, 2}, {{0, 0, 0}, {4, 4, 4}}, {{5, 2, 0}, {5, 2, 0}}},
  };
  Tiles tiles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rotation);
    TestPlane8 disparity(c.output, 0), validity(c.output, 0);
    UnpackTiles({tiles.disparity, tiles.occlusion}, {Tiles::kSide, Tiles::kSide}, c.rotation,
                disparity, validity);
    for (int r = 0; r < 2; ++r) {
      for (int col = 0; col < 3; ++col) {
        const int x = c.xc[r][col], y = c.yc[r][col];
        EXPECT_EQ(disparity.At(col, r), Tiles::kSide * y + x) << col << ", " << r;
        EXPECT_EQ(validity.At(col, r), (x + y) % 3 == 0 ? kValid : kInvalid) << col << ", " << r;
      }
    }
  }
}

}  // namespace
}  // namespace lumiset
