/*
 * Checks resizing, halving, quartering, doubling and subpixel filtering against formulas evaluated
 * one output pixel at a time. Chroma planes are split into their two channels, so one formula can
 * judge luma and chroma alike. The rounding is part of what is checked and differs between the
 * operations, so the formulas must not be merged. Calls with mismatched sizes or tables must be
 * refused.
 */
#include <cmath>

#include "filter_cases.h"
#include "filters/downscale.h"
#include "filters/phase_kernels.h"
#include "filters/resize.h"
#include "filters/upscale.h"

namespace lumiset {
namespace {

using PairPlane = TestPlane<ChromaPair>;

// Pairs lie interleaved, so channel c of pair x is byte 2 * x + c of the row.
TestPlane8 ChannelOf(ConstChromaPlane pairs, int c) {
  return TestPlane8::Of(pairs.size(),
                        [&](int x, int y) { return AsBytes(pairs).At(2 * x + c, y); });
}

// That each channel of `actual` is expected(that channel of `src`, x, y).
template <typename Expected>
void ExpectChannels(const PairPlane& src, const PairPlane& actual, const Expected& expected) {
  EXPECT_TRUE(actual.PaddingIntact());
  for (int c : {0, 1}) {
    const TestPlane8 channel = ChannelOf(src, c);
    EXPECT_TRUE(
        Matches(ChannelOf(actual, c), [&](int x, int y) { return expected(channel, x, y); }));
  }
}

uint8_t Resized(ConstPlane8 src, Size dst, int x, int y) {
  const auto tap = [](int i, int from, int to) {
    // Pixel centres are aligned, and positions before the first centre are clamped to it. From 4
    // to 8 pixels, output 3 lies at 0.5 * 3.5 - 0.5 = 1.25, which is index 1 with weight 32 of
    // 128. The steps are in floats, so reordering them could change a weight.
    const float position = std::max(float(from) / float(to) * (i + 0.5f) - 0.5f, 0.0f);
    return std::pair(int(position), int((position - int(position)) * 128 + 0.5f));
  };
  const auto [ix, wx] = tap(x, src.width, dst.width);
  const auto [iy, wy] = tap(y, src.height, dst.height);
  // Reading through Clamped covers the far edge, where ix + 1 may lie past the last pixel.
  const int upper = Clamped(src, ix, iy) * (128 - wx) + Clamped(src, ix + 1, iy) * wx;
  const int lower = Clamped(src, ix, iy + 1) * (128 - wx) + Clamped(src, ix + 1, iy + 1) * wx;
  // The weights of both axes multiply to 128 * 128 = 2^14, so adding 8192 rounds to nearest.
  return (upper * (128 - wy) + lower * wy + 8192) >> 14;
}

TEST(Resize, MixesFourPixelsBetweenAnyTwoSizes) {
  ForEachCase([](Threading t, Size from) {
    const TestPlane8 src = TestPlane8::Noise(from, 1);
    const PairPlane pairs = PairPlane::Noise(from, 2);
    for (const Size to : kAwkwardSizes) {
      const TestPlane8 dst(to);
      EXPECT_OK(ResizeBilinear_Parallel(t.pool, t.bands, src, dst));
      EXPECT_TRUE(Matches(dst, [&](int x, int y) { return Resized(src, to, x, y); }));
      const PairPlane dst_pairs(to);
      EXPECT_OK(ResizeBilinear_Parallel(t.pool, t.bands, pairs, dst_pairs));
      ExpectChannels(pairs, dst_pairs,
                     [&](ConstPlane8 in, int x, int y) { return Resized(in, to, x, y); });
    }
  });
}

TEST(Resize, NeedsTheRightTableUnlessItCopies) {
  ForEachThreading([](Threading t) {
    const TestPlane8 src = TestPlane8::Noise({9, 9}, 1);
    const TestPlane8 same({9, 9});
    const TestPlane8 small({4, 5});
    ResizeTable table;
    // With equal sizes the table isn't needed, so an empty one is accepted; the same table is
    // refused for a real resize.
    EXPECT_OK(ResizeBilinear_Parallel(t.pool, t.bands, src, same, table));
    EXPECT_TRUE(SamePlanes(same, src));
    EXPECT_EQ(ResizeBilinear_Parallel(t.pool, t.bands, src, small, table),
              Status::kInvalidArgument);
    // A valid table, but for a source 19 wide and not 9, so it must be refused as well.
    EXPECT_OK(ResizeTable_Build(kProcessHeap, {19, 9}, small.size(), table));
    EXPECT_EQ(ResizeBilinear_Parallel(t.pool, t.bands, src, small, table),
              Status::kInvalidArgument);
    ExpectSurvivesOutOfMemory([&] { return ResizeBilinear_Parallel(t.pool, t.bands, src, small); });
  });
}

template <typename T>
int BlockSum(Plane<T> src, int left, int top, int side) {
  int sum = 0;
  // Walks the block row by row: with side 2, i = 2 is the left pixel of the second row.
  for (int i = 0; i < side * side; ++i) sum += src.At(left + i % side, top + i / side);
  return sum;
}

TEST(Downscale, ByTwoRoundsHalfUp) {
  ForEachCase([](Threading t, Size size) {
    // An odd height adds a spare source column, which halving must accept and ignore.
    const Size from = {2 * size.width + size.height % 2, 2 * size.height};
    const auto mean = [](const auto& src, int x, int y) {
      // Halves go up for negative words too: a sum of 6 gives 2, and -6 gives -4 >> 2 = -1.
      return (BlockSum(src, 2 * x, 2 * y, 2) + 2) >> 2;
    };
    const TestPlane8 bytes = TestPlane8::Noise(from, 1);
    const TestPlane8 dst(size);
    EXPECT_OK(Downscale2xMean_Parallel(t.pool, t.bands, bytes, dst));
    EXPECT_TRUE(Matches(dst, [&](int x, int y) { return mean(bytes, x, y); }));

    const auto words = TestPlane<int16_t>::Noise(from, 2);
    const TestPlane<int16_t> dst_words(size);
    EXPECT_OK(Downscale2xMeanS16_Parallel(t.pool, t.bands, words, dst_words));
    EXPECT_TRUE(Matches(dst_words, [&](int x, int y) { return mean(words, x, y); }));

    const PairPlane pairs = PairPlane::Noise(from, 3);
    const PairPlane dst_pairs(size);
    EXPECT_OK(Downscale2xMeanUV_Parallel(t.pool, t.bands, pairs, dst_pairs));
    ExpectChannels(pairs, dst_pairs, mean);

    // A plane is never twice its own size, so using it as both source and destination is refused.
    EXPECT_EQ(Downscale2xMean_Parallel(t.pool, t.bands, dst, dst), Status::kInvalidArgument);
  });
}

TEST(Downscale, ByFourRoundsLumaToEvenAndSamplesChromaAtTheCentre) {
  ForEachCase([](Threading t, Size size) {
    const Size from = {4 * size.width, 4 * size.height};
    const TestPlane8 bytes = TestPlane8::Noise(from, 1);
    const TestPlane8 dst(size);
    EXPECT_OK(Downscale4xMean_Parallel(t.pool, t.bands, bytes, dst));
    // In the default rounding mode, lrint takes halves to the even neighbour: a sum of 40 is 2.5
    // and gives 2, while 56 is 3.5 and gives 4.
    EXPECT_TRUE(Matches(
        dst, [&](int x, int y) { return std::lrint(BlockSum(bytes, 4 * x, 4 * y, 4) / 16.0); }));

    const PairPlane pairs = PairPlane::Noise(from, 2);
    const PairPlane dst_pairs(size);
    EXPECT_OK(Downscale4xCentreUV_Parallel(t.pool, t.bands, pairs, dst_pairs));
    ExpectChannels(pairs, dst_pairs, [](ConstPlane8 src, int x, int y) {
      // Chroma uses just the middle 2 by 2 pixels of each 4 by 4 block and rounds halves up,
      // unlike luma.
      return (BlockSum(src, 4 * x + 1, 4 * y + 1, 2) + 2) >> 2;
    });
  });
}

TEST(Upscale, DoublesAndRepeatsAnOddLastLine) {
  ForEachCase([](Threading t, Size size) {
    const Size twice = {2 * size.width, 2 * size.height};
    const TestPlane8 bytes = TestPlane8::Noise(size, 1);
    const PairPlane pairs = PairPlane::Noise(size, 2);
    for (int extra : {0, 1}) {
      const TestPlane8 dst({twice.width + extra, twice.height + extra});
      EXPECT_OK(Upscale2xBilinear_Parallel(t.pool, t.bands, bytes, dst));
      // The formula gets the exact double, not the size of dst, so the extra line doesn't change
      // the scale. For a source 4 wide, column 8 lies at 3.75, and both its taps clamp to pixel 3,
      // which repeats the last column.
      EXPECT_TRUE(Matches(dst, [&](int x, int y) { return Resized(bytes, twice, x, y); }));

      const PairPlane dst_pairs(dst.size());
      EXPECT_OK(Upscale2xLinearUV_Parallel(t.pool, t.bands, pairs, dst_pairs));
      ExpectChannels(pairs, dst_pairs, [](ConstPlane8 src, int x, int y) {
        int sum = 2;
        // Even positions read the same source pixel twice and so copy it, while odd ones average
        // two neighbours: column 3 mixes source columns 1 and 2. The initial 2 rounds the sum of
        // four.
        for (int i = 0; i < 4; ++i) sum += Clamped(src, (x + i % 2) / 2, (y + i / 2) / 2);
        return sum >> 2;
      });
    }
    EXPECT_EQ(Upscale2xBilinear_Parallel(t.pool, t.bands, bytes, bytes), Status::kInvalidArgument);
  });
}

TEST(PhaseKernels, FilterTheTiledTexture) {
  constexpr int kBorder = 100;
  // Each row of taps adds up to 512. The first phase leans on the pixel before the current one,
  // the second on the pixel after it.
  constexpr int kTaps[2][3] = {{-93, 605, 0}, {0, 162, 350}};
  for (const Size size : kAwkwardSizes) {
    const TestPlane8 src = TestPlane8::Noise(size, 1);
    for (const Size tile : {size, Size{size.width + 2, size.height + 1}}) {
      const auto sample = [&](int x, int y, int x_phase, int y_phase) {
        int sum = 0;
        for (int i = 0; i < 9; ++i) {
          // Adding the tile size before the remainder keeps index -1 from going negative: it
          // becomes the last column or row, so the texture wraps around.
          const Point p = {(x + i % 3 - 1 + tile.width) % tile.width,
                           (y + i / 3 - 1 + tile.height) % tile.height};
          // Where the tile is larger than the source, the spare positions count as the border
          // value.
          sum += kTaps[x_phase][i % 3] * kTaps[y_phase][i / 3] *
                 (Rect::Of(size).Contains(p) ? src.At(p.x, p.y) : kBorder);
        }
        // Two passes of 512 make 2^18, and the shift drops the fraction without rounding. The
        // negative tap can push the sum below 0 or above 255, hence the clamp.
        return ClampToByte(sum >> 18);
      };
      const TestPlane8 shifted(tile);
      EXPECT_OK(SubpixelShift_Rows(src, shifted, kBorder, shifted.Rows()));
      EXPECT_TRUE(Matches(shifted, [&](int x, int y) { return sample(x, y, 0, 0); }));

      const TestPlane8 doubled({2 * tile.width, 2 * tile.height});
      // The rows are made in two calls that must join without a seam. For a tile one row high, the
      // second range is empty.
      EXPECT_OK(Upscale2xOffset_Rows(src, doubled, kBorder, {0, 2}));
      ExpectSurvivesOutOfMemory([&] {
        return Upscale2xOffset_Rows(src, doubled, kBorder, {2, doubled.height});
      });
      // Even output positions use the first phase and odd ones the second, separately on each
      // axis.
      EXPECT_TRUE(
          Matches(doubled, [&](int x, int y) { return sample(x / 2, y / 2, x % 2, y % 2); }));
      // The tile is smaller than the texture here, which is refused.
      EXPECT_EQ(SubpixelShift_Rows(doubled, src, kBorder, src.Rows()), Status::kInvalidArgument);
    }
  }
}

}  // namespace
}  // namespace lumiset
