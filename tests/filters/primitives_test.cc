/*
 * Checks the small per-pixel operations, among them masks, blending, colour conversion,
 * percentiles and mirrored borders, against formulas written out for a single pixel. Most tests
 * fill planes with repeatable noise, run the operation with and without a pool, and compare the
 * whole result, padding included. Several operations run with their output on top of an input, so
 * the expected values come from untouched copies. The last test checks addresses and pitches
 * instead, to show that views share their pixels.
 */
#include "filter_cases.h"
#include "filters/blend.h"
#include "filters/masks.h"
#include "filters/mat_glue.h"
#include "filters/mirror_pad.h"
#include "filters/percentiles.h"
#include "filters/yuv.h"

namespace lumiset {
namespace {

TEST(Masks, FollowTheirConditions) {
  ForEachCase([](Threading t, Size size) {
    // Few levels, on both sides of 128, so that zeros and exact thresholds are common.
    const auto levels = [&](uint32_t seed) {
      const TestPlane8 noise = TestPlane8::Noise(size, seed);
      return TestPlane8::Of(size, [&](int x, int y) { return noise.At(x, y) % 6 * 50; });
    };
    const TestPlane8 a = levels(1);
    const TestPlane8 b = levels(2);
    TestPlane8 out(size, 5);
    // Looks at whatever out holds at the time of the call, so each check must directly follow the
    // operation it judges.
    const auto is_mask_of = [&](auto condition) {
      return Matches(out,
                     [&](int x, int y) { return condition(a.At(x, y), b.At(x, y)) ? 255 : 0; });
    };
    // The limits 150 and 100 are levels that occur in the planes, which pins down strict
    // comparison: a pixel of exactly 150 must give 0 here.
    EXPECT_OK(ThresholdBelow(t.pool, t.bands, a, out, 150));
    EXPECT_TRUE(is_mask_of([](int p, int) { return p < 150; }));
    EXPECT_OK(ThresholdAbove(t.pool, t.bands, a, out, 100));
    EXPECT_TRUE(is_mask_of([](int p, int) { return p > 100; }));
    EXPECT_OK(MaskAnd(t.pool, t.bands, a, b, out));
    EXPECT_TRUE(is_mask_of([](int p, int q) { return p && q; }));

    // The check before left a mask in out, so it is filled again from a, here and before each
    // operation that works in place.
    CopyPlane(a, out);
    EXPECT_OK(AbsDiffMask(t.pool, t.bands, out, b, out, 50));
    EXPECT_TRUE(is_mask_of([](int p, int q) { return std::abs(p - q) > 50; }));
    CopyPlane(a, out);
    EXPECT_OK(BinarizeNonZero(t.pool, t.bands, out));
    EXPECT_TRUE(is_mask_of([](int p, int) { return p != 0; }));
    CopyPlane(a, out);
    EXPECT_OK(MaxInPlace(t.pool, t.bands, out, b));
    EXPECT_TRUE(Matches(out, [&](int x, int y) { return std::max(a.At(x, y), b.At(x, y)); }));
  });
}

// Zero bands must count as success and leave the plane at the value it was created with.
TEST(Strips, NoBandsOnAPoolWriteNothing) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 2));
  TestPlane8 plane({9, 9});
  EXPECT_OK(BinarizeNonZero(pool.get(), 0, plane));
  EXPECT_TRUE(Matches(plane, [](int, int) { return kUnwritten; }));
}

// The weights add up to 255 but the sum is divided by 256, so bright values lose a level: 200 at
// weight 0 gives (51000 + 128) / 256 = 199. Dividing by 255 here would no longer match.
uint8_t Blended(int a, int b, int weight) { return (a * (255 - weight) + b * weight + 128) / 256; }

TEST(Blend, DividesBy256AndWorksInPlace) {
  ForEachCase([](Threading t, Size size) {
    const TestPlane8 a = TestPlane8::Noise(size, 1);
    const TestPlane8 b = TestPlane8::Noise(size, 2, 0);
    // The mask has twice the size for the chroma blend. The first blend uses only its top left
    // part, whose rows are then further apart than they are wide.
    const TestPlane8 w = TestPlane8::Noise({2 * size.width, 2 * size.height}, 3);
    const TestPlane8 out = TestPlane8::CopyOf(b);
    // The output is also the second source here, while the chroma blend below writes over its
    // first source.
    EXPECT_OK(BlendByMask(t.pool, t.bands, a, out, out, w.Crop(Rect::Of(size))));
    EXPECT_TRUE(
        Matches(out, [&](int x, int y) { return Blended(a.At(x, y), b.At(x, y), w.At(x, y)); }));

    const auto p = TestPlane<ChromaPair>::Noise(size, 4);
    const auto q = TestPlane<ChromaPair>::Noise(size, 5, 0);
    const auto pairs = TestPlane<ChromaPair>::CopyOf(p);
    EXPECT_OK(BlendChromaByMask(t.pool, t.bands, pairs, q, pairs, w));
    EXPECT_TRUE(Matches(pairs, [&](int x, int y) {
      // A chroma pair takes the weight at the top left of its block of 2 by 2 mask pixels, not
      // their mean.
      const int weight = w.At(2 * x, 2 * y);
      return ChromaPair{Blended(p.At(x, y).first, q.At(x, y).first, weight),
                        Blended(p.At(x, y).second, q.At(x, y).second, weight)};
    }));
  });
}

// Works in 14-bit fixed point, with V first in the pair and blue first in the result. Luma 100
// with V 228 and U 128 gives a red of (1638400 + 2298700 + 8192) >> 14 = 240. Sums may leave the
// byte range on either side, hence the clamp.
Pixel3 BgrOf(int luma, ChromaPair vu) {
  const int v = vu.first - 128;
  const int u = vu.second - 128;
  const auto channel = [&](int chroma) {
    return ClampToByte((luma * 16384 + chroma + 8192) >> 14);
  };
  return {{channel(29049 * u), channel(-11698 * v - 5636 * u), channel(22987 * v)}};
}

TEST(Yuv, ConvertsAndSwaps) {
  ForEachThreading([](Threading t) {
    for (const Size size : {Size{1, 1}, {2, 2}, {37, 9}, {1100, 4}}) {
      const TestPlane8 luma = TestPlane8::Noise(size, 1);
      const auto vu = TestPlane<ChromaPair>::Noise(size, 2);
      const TestPlane<Pixel3> bgr(size);
      EXPECT_OK(YuvSemiPlanarToRgb_Parallel(t.pool, t.bands, luma, vu.Crop(Rect::Of(size.Halved())),
                                            bgr));
      EXPECT_TRUE(Matches(bgr, [&](int x, int y) {
        // Only whole blocks of 2 by 2 are converted. At a width of 37, column 36 would need column
        // 37, so it must stay unwritten; a 1 by 1 image isn't touched at all.
        const bool whole_block = (x | 1) < size.width && (y | 1) < size.height;
        return whole_block ? BgrOf(luma.At(x, y), vu.At(x / 2, y / 2))
                           : Pixel3{{kUnwritten, kUnwritten, kUnwritten}};
      }));
      // This variant takes one chroma pair per pixel, so it also fills the odd last column and row
      // that the call above left.
      EXPECT_OK(YuvSemiPlanarToRgbNeon_Parallel(t.pool, t.bands, luma, vu, bgr));
      EXPECT_TRUE(Matches(bgr, [&](int x, int y) { return BgrOf(luma.At(x, y), vu.At(x, y)); }));

      const auto uv = TestPlane<ChromaPair>::CopyOf(vu);
      EXPECT_OK(SwapChromaPairs(t.pool, t.bands, uv));
      EXPECT_TRUE(Matches(uv, [&](int x, int y) {
        return ChromaPair{vu.At(x, y).second, vu.At(x, y).first};
      }));
    }
  });
}

TEST(Percentiles, DropAShareOfTheSamplesAtEitherEnd) {
  // The samples are 0 to 99 and as many zeros again; the pixels between them are never looked at.
  const TestPlane8 image = TestPlane8::Of({21, 41}, [](int x, int y) {
    // Samples lie at even positions, 10 across and 20 down, which makes 200. Column 20 and row 40
    // are even too but belong to no whole pair, so a 255 picked up there would show in the
    // results.
    if (x % 2 != 0 || y % 2 != 0 || x == 20 || y == 40) return 255;
    return y < 20 ? y / 2 * 10 + x / 2 : 0;
  });
  const auto both = [](Percentiles p) { return std::pair(p.low, p.high); };
  EXPECT_EQ(both(HistPercentiles(image, 0)), std::pair(0, 99));
  // Shares are in thousandths: 23 of 200 samples is 4.6, and dropping the five values 95 to 99
  // leaves 94. The low end stays 0 because 101 samples are zero.
  EXPECT_EQ(both(HistPercentiles(image, 23)), std::pair(0, 94));
  // Only 20 samples go at the top, a tenth and not the half asked for, so the share is capped.
  EXPECT_EQ(both(HistPercentiles(image, 500)), std::pair(0, 79));
  // Without the zeros 99 samples remain, and five go at each end: 1 to 5 and 95 to 99.
  EXPECT_EQ(both(HistPercentilesNonZero(image, 50)), std::pair(6, 94));
  // A single row holds no sample, and the result is then an inverted range with low above high.
  EXPECT_EQ(both(HistPercentiles(image.CropRows({0, 1}), 20)), std::pair(255, 0));
}

TEST(MirrorPad, ReflectsLikeOpenCv) {
  const auto mirror = [](int i, int size) {
    // This mode does not repeat the edge pixel: index -1 maps to 1, and a line of one pixel maps
    // to 0 throughout.
    return cv::borderInterpolate(i, size, cv::BORDER_REFLECT_101);
  };
  for (const Size size : kAwkwardSizes) {
    const TestPlane8 src = TestPlane8::Noise(size, 1);
    const TestPlane8 padded({size.width + 7, size.height + 4});
    // The offset puts 2 columns on the left and 3 rows on top, which leaves 5 columns on the right
    // and 1 row below.
    CopyWithMirrorPad(src, padded, {2, 3});
    EXPECT_TRUE(Matches(padded, [&](int x, int y) {
      return src.At(mirror(x - 2, size.width), mirror(y - 3, size.height));
    }));

    const auto words = TestPlane<uint32_t>::Noise({size.width + 7, size.height}, 2);
    const Plane<uint32_t> inner = words.Crop(Rect::At({5, 0}, size));
    // Writes outside the view it is given, 5 words before and 2 after each row, so the buffer
    // around the view must have that room.
    MirrorPadRows32(inner, 5, 2);
    EXPECT_TRUE(
        Matches(words, [&](int x, int y) { return inner.At(mirror(x - 5, size.width), y); }));
  }
}

TEST(MatGlue, DescribesAViewWithoutCopying) {
  uint8_t pixels[6][20] = {};
  cv::Mat whole;
  cv::Mat part;
  MatFromBuffer(whole, pixels, 5, 6, 20, CV_8UC3);
  MatAssignRoi(part, whole, {1, 2, 4, 3});
  ImageDescriptor image = {};
  ImageFromMat_Bgr24(image, part);
  EXPECT_EQ(image.format, TD_COLOR_FMT_BGR24);
  EXPECT_EQ(SizeOf(image), (Size{4, 3}));
  // The part starts at column 1 of row 2, and a pixel has 3 bytes, hence byte 3 of that row. The
  // pitch remains that of the whole buffer.
  EXPECT_EQ(image.plane[0], &pixels[2][3]);
  EXPECT_EQ(image.pitch[0], 20);
  ImageFromMat_Gray(image, cv::Mat(6, 20, CV_8UC1, pixels));
  EXPECT_EQ(image.format, TD_COLOR_FMT_GRAY);
}

}  // namespace
}  // namespace lumiset
