/*
 * Checks how an input picture becomes the planes that the detector searches: resampling, colour
 * splitting, integral images, block means, padded levels and the skin mask. Each result is
 * compared with a slow, direct calculation or with a pattern whose values reveal where a pixel
 * came from. FourColours paints one scene in a given pixel format, so that the formats can be held
 * to the same expected luma and mask.
 */
#include <cmath>

#include "facedetect/pyramid/integrals.h"
#include "facedetect/pyramid/level.h"
#include "facedetect/pyramid/resampler.h"
#include "facedetect/pyramid/working_image.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// The box excludes its right and bottom edges. The 64-bit sum does not wrap for these images,
// which makes it the reference for the narrower integrals.
template <typename Term>
uint64_t SumOver(ConstPlane8 image, const Rect& box, Term term) {
  uint64_t sum = 0;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) sum += term(image.At(x, y));
  }
  return sum;
}

TEST(FaceResample, IsBilinearWithAlignedCentresAndRepeatedEdges) {
  for (Size size : kAwkwardSizes) {
    const auto source = TestPlane8::Noise(size, 1);
    for (float scale : {0.8333333f, 1.f, 1.2f, 3.7f}) {
      // The extra column and row reach past the source, so the repeated edge is tested too.
      TestPlane8 result({int(size.width / scale) + 1, int(size.height / scale) + 1});
      Resample({source}, scale, result);
      // Pixel centres are aligned: at scale 1.2, index 1 falls on 1.5 * 1.2 - 0.5 = 1.3, which is
      // 0.7 of sample 1 and 0.3 of sample 2. Clamping repeats the edge samples and keeps the
      // rounded-up index inside the source.
      const auto mix = [&](int index, int length, auto sample) {
        const double at = std::clamp((index + 0.5) * scale - 0.5, 0.0, length - 1.0);
        return std::lerp(sample(int(at)), sample(int(std::ceil(at))), at - int(at));
      };
      for (int y : result.Rows()) {
        for (int x = 0; x < result.width; ++x) {
          const double exact = mix(y, size.height, [&](int row) {
            return mix(x, size.width, [&](int column) { return 1.0 * source.At(column, row); });
          });
          // Both passes round down.
          ASSERT_NEAR(result.At(x, y), exact - (scale == 1 ? 0 : 1), scale == 1 ? 0 : 1.3);
        }
      }
      EXPECT_TRUE(result.PaddingIntact());
    }
  }
}

TEST(FaceResample, SplitsYuyvByNearestPixels) {
  // Each byte holds its own offset. Output column 3 of row 1 comes from source row 2, offset 64:
  // luma from pixel 6 at byte 12, chroma from the pair at bytes 24 to 27.
  const auto bytes = TestPlane8::Of({32, 4}, [](int x, int y) { return 32 * y + x; });
  TestPlane8 y({8, 2}), u({4, 2}), v({4, 2});
  FaceDetect_SplitYUYVNearest(bytes, 2048, y, u, v);
  EXPECT_EQ(y.At(3, 1), 64 + 12);
  EXPECT_EQ(u.At(3, 1), 64 + 25);
  EXPECT_EQ(v.At(3, 1), 64 + 27);
}

TEST(FaceIntegrals, GiveBoxSumsAndBlockMeansAlthoughTheyWrap) {
  const Size size = {101, 38}, larger = {102, 39};
  const auto image = TestPlane8::Noise(size, 2);
  // The 16-bit sums wrap over the whole image, but differences of corners stay right modulo 65536
  // while the box itself fits. This one has 21 * 12 = 252 pixels, at most 64260.
  const Rect box = {80, 22, 101, 34};
  TestPlane<uint16_t> sums(larger);
  TestPlane<uint32_t> squares(larger), wide_sums(larger);
  TestPlane<uint64_t> wide_squares(larger);

  FaceDetect_HalvedIntegrals(image, sums, squares);
  EXPECT_EQ(BoxSum(sums, box), SumOver(image, box, [](int v) { return v / 2; }));
  FaceDetect_Integrals64(image, wide_sums, wide_squares);
  FaceDetect_BuildIntegrals(image, sums, squares);
  EXPECT_EQ(BoxSum(sums, box), BoxSum(wide_sums, box));
  EXPECT_EQ(BoxSum(squares, box), SumOver(image, box, [](int v) { return v * v; }));
  EXPECT_EQ(BoxSum(squares, box), BoxSum(wide_squares, box));

  for (int k = 1; k <= 3; ++k) {
    const int side = 1 << k;
    TestPlane8 means(size);
    FaceDetect_FeaturePlane(sums, k, means);
    EXPECT_TRUE(SamePlanes(
        means, TestPlane8::Of(size, [&](int x, int y) -> uint64_t {
          // Rows without a full block below them must stay untouched, while columns without one to
          // their right must become 0. The row rule comes first, so it decides the corner.
          if (y + side > size.height) return kUnwritten;
          if (x + side > size.width) return 0;
          return SumOver(image, Rect::At({x, y}, {side, side}), [](int v) { return v; }) >> (2 * k);
        })));
  }
}

TEST(FaceLevel, ASmallOneGetsAGreyBorder) {
  EXPECT_EQ(PyramidLevel({320, 240}, 8.916).size, (Size{35, 26}));
  const auto working = TestPlane8::Noise({30, 22}, 3);
  // 30 by 22 gains 10 pixels on each side and becomes 50 by 42, whereas the 35 by 26 level above
  // gets no border.
  const PyramidLevel level(working.size(), 1);
  TestPlane8 image(level.size);
  FaceDetect_ResizeLevel(working, level, image);
  EXPECT_TRUE(
      SamePlanes(image, TestPlane8::Of({50, 42}, [&](int x, int y) {
                   return Rect{10, 10, 40, 32}.Contains({x, y}) ? working.At(x - 10, y - 10) : 128;
                 })));
}

// Skin in the top left quarter, grey in the bottom right and blue in the others.
TestImage FourColours(uint32_t format, Size size) {
  TestImage image(format, size);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // Counts the true halves: 0 is top left, 1 either mixed quarter, 2 bottom right.
      const int quarter = (x >= size.width / 2) + (y >= size.height / 2);
      // Luma rises by one every four pixels, so after a reduction by 4 it is 100 plus the column.
      const uint8_t luma = 100 + x / 4, u = std::array{100, 170, 128}[quarter],
                    v = std::array{170, 100, 128}[quarter];
      const auto at = [&](int plane, int column, int row) -> uint8_t& {
        return PlaneBytes(image, plane).At(column, row);
      };
      const int chroma_y = y >> LayoutOf(format).planes[1].y_shift;
      if (format == TD_COLOR_FMT_BGR24) {
        // With these colours the three sums stay between 0 and 255, so the casts need no clamping.
        at(0, 3 * x, y) = uint8_t(luma + 1.772 * (u - 128));
        at(0, 3 * x + 1, y) = uint8_t(luma - 0.344 * (u - 128) - 0.714 * (v - 128));
        at(0, 3 * x + 2, y) = uint8_t(luma + 1.402 * (v - 128));
      } else if (format == TD_COLOR_FMT_YUYV) {
        at(0, 2 * x, y) = luma;
        at(0, 2 * x + 1, y) = x % 2 ? v : u;
      } else if (LayoutOf(format).plane_count == 3) {
        at(0, x, y) = luma;
        at(1, x / 2, chroma_y) = u;
        at(2, x / 2, chroma_y) = v;
      } else {
        at(0, x, y) = luma;
        // U comes first in each pair, except in NV21, where V does.
        at(1, x, chroma_y) = x % 2 == (format == TD_COLOR_FMT_NV21) ? u : v;
      }
    }
  }
  return image;
}

TEST(FaceInput, EveryFormatGivesTheSameLumaAndSkinMask) {
  for (uint32_t format :
       {TD_COLOR_FMT_BGR24, TD_COLOR_FMT_YUYV, TD_COLOR_FMT_I420, TD_COLOR_FMT_I422,
        TD_COLOR_FMT_NV12, TD_COLOR_FMT_NV21, TD_COLOR_FMT_NV16}) {
    SCOPED_TRACE(format);
    const TestImage image = FourColours(format, {64, 48});
    TestPlane8 luma({16, 12}), mask({8, 6}), part({4, 4});
    FaceDetect_ResizeInput(image, 4, luma, mask);
    for (int x = 0; x < luma.width; ++x) EXPECT_NEAR(luma.At(x, 11), 100 + x, 1);
    // Skin and grey are both let through; the two blue quarters are masked out.
    EXPECT_TRUE(SamePlanes(
        mask, TestPlane8::Of(mask.size(), [](int x, int y) { return (x < 4) == (y < 3); })));
    FaceDetect_ResizeRegion(image, {48, 32, 64, 48}, 4, part);
    EXPECT_TRUE(SamePlanes(part, luma.Crop({12, 8, 16, 12})));
  }
}

}  // namespace
}  // namespace lumiset
