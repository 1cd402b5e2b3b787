/*
 * Warps synthetic images through homographies and compares the result with positions worked out
 * pixel by pixel. WarpTest supplies a two-thread pool and a shorthand for the single-image warp,
 * which leaves pixels without a source unwritten. The last test covers the pair warp, which fills
 * such places with mirrored surroundings. Homographies are passed as source to destination, so the
 * expected values come from the inverse map.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/random.h"
#include "filters/mirror_pad.h"
#include "selfrect/pair_warp.h"
#include "selfrect/warp/homography_warp.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// Over a 200x150 image the perspective divisor stays between about 0.995 and 1.008, far from zero.
constexpr Homography kSlightTurn = {1.02, -0.03, 2.3, 0.025, 0.99, -3.6, 4e-5, -3e-5, 1};

class WarpTest : public testing::Test {
 protected:
  Status Warp(const ImageDescriptor& src, const ImageDescriptor& dst, const Homography& h,
              WarpMode mode = WarpMode::kNearest) {
    return WarpImage_Parallel(pool_.get(), src, dst, h, mode);
  }

  PoolOwner pool_{ParallelEngine_Create(kProcessHeap, 2)};
};

// This map and its inverse are exact in binary, and so are the sixteenths at its block corners:
// the blocks lose nothing, and each pixel can be worked out by itself.
TEST_F(WarpTest, InnerPixelsFollowTheSamplingRulesExactly) {
  const Size size = {190, 120};
  const Homography to_source = {1 - 1 / 256.0, 1 / 16.0, -0.5625, -1 / 16.0, 1, 4.25, 0, 0, 1};
  const Homography h = Inverse(to_source).value();
  const TestImage src = TestImage::Noise(TD_COLOR_FMT_NV21, size, 1);
  const TestImage words = TestImage::Noise(TD_COLOR_FMT_32BIT, size, 2);
  TestImage nearest(src.format, size), bilinear(src.format, size), moved(words.format, size);
  ASSERT_OK(Warp(src, nearest, h));
  // This one runs without a pool, the other two with one, so serial and parallel work are both
  // held to the same formula.
  ASSERT_OK(WarpImage_Parallel(nullptr, src, bilinear, h, WarpMode::kBilinear));
  ASSERT_OK(Warp(words, moved, h));

  const ConstPlane8 luma = LumaOf(src);
  const auto word = [](const ImageDescriptor& image, int x, int y) {
    return PlaneCast<std::array<uint8_t, 4>>(PlaneBytes(image, 0)).At(x, y);
  };
  // Sources here run from about (16.4, 9.4) to (179.7, 114.3). They are positive, so the integer
  // casts round down, and the right and lower neighbours stay inside the 190x120 image.
  for (int y = 16; y < 112; ++y) {
    for (int x = 16; x < 176; ++x) {
      // Pixels go in pairs: the even one is mapped and the odd one takes the next source column
      // with the same weights. For (17, 16), the source of (16, 16) is (16.375, 19.25), which
      // gives sx = 17, sy = 19, wx = 6 and wy = 4.
      const Position at = HomographyApply(to_source, {double(x & ~1), double(y)});
      const int sx = int(at.x) + x % 2, sy = int(at.y);
      const int wx = int(16 * at.x) % 16, wy = int(16 * at.y) % 16;
      // The four weights add up to 256, so adding 128 before the division rounds to nearest.
      const int sum = (16 - wy) * ((16 - wx) * luma.At(sx, sy) + wx * luma.At(sx + 1, sy)) +
                      wy * ((16 - wx) * luma.At(sx, sy + 1) + wx * luma.At(sx + 1, sy + 1));
      ASSERT_EQ(LumaOf(bilinear).At(x, y), (sum + 128) / 256) << x << ", " << y;
      ASSERT_EQ(LumaOf(nearest).At(x, y), luma.At(sx, sy));
      ASSERT_EQ(word(moved, x, y), word(words, sx, sy));
      // Chroma is not blended even in bilinear mode. Each pair follows the lower left luma pixel
      // of its 2x2 cell: (16, 17) maps to (16.4375, 20.25), so cell (8, 8) copies source pair (8,
      // 10).
      if (x % 2 == 0 && y % 2 == 1) {
        ASSERT_EQ(ChromaOf(bilinear).At(x / 2, y / 2), ChromaOf(src).At((sx + 1) / 2, sy / 2));
      }
    }
  }
}

TEST_F(WarpTest, RowsEndInTruncatedPixelsAndStopAtTheSourcesEdge) {
  const auto src = TestPlane8::Of({64, 8}, [](int x, int) { return x; });
  TestPlane8 dst(src.size());
  // The inverse map is (x + 0.5, 2y). Column 63 would need a column 64 and rows from 4 on would
  // read row 8 or later, so both stay unwritten. Elsewhere the blend is x + 0.5: column 10 rounds
  // up to 11, while columns 60 to 62 drop the fraction, so 61 stays 61.
  ASSERT_OK(Warp(DescribeImage(TD_COLOR_FMT_GRAY, src), DescribeImage(TD_COLOR_FMT_GRAY, dst),
                 {1, 0, -0.5, 0, 0.5, 0, 0, 0, 1}, WarpMode::kBilinear));
  EXPECT_TRUE(SamePlanes(dst, TestPlane8::Of(src.size(), [](int x, int y) {
                           return x == 63 || y >= 4 ? kUnwritten : x < 60 ? x + 1 : x;
                         })));
}

TEST_F(WarpTest, NearTranslationsCopyTheOverlap) {
  const auto src = TestPlane8::Noise({50, 30}, 3);
  // A shift leads from destination to source. In the third case the inverse moves by about (3.2,
  // -2.3), rounded to (3, -2), so destination (0, 2) takes source (3, 0); the scale of 1.001 adds
  // only about 0.05 pixels across the width. The last shift exceeds the width of 50, so nothing is
  // written.
  const struct {
    Homography h;
    Point shift;
  } cases[] = {{Homography::Identity(), {}},
               {Homography{}, {}},
               {{1.001, 0, -3.2, 0, 1, 2.3, 0, 0, 1}, {3, -2}},
               {Homography::Translation(-70, 0), {70, 0}}};
  for (const auto& test : cases) {
    TestPlane8 dst(src.size());
    ASSERT_OK(
        Warp(DescribeImage(TD_COLOR_FMT_GRAY, src), DescribeImage(TD_COLOR_FMT_GRAY, dst), test.h));
    EXPECT_TRUE(SamePlanes(dst, TestPlane8::Of(src.size(), [&](int x, int y) {
                             const Point from = {x + test.shift.x, y + test.shift.y};
                             return Rect::Of(src.size()).Contains(from) ? src.At(from.x, from.y)
                                                                        : kUnwritten;
                           })));
  }
}

// The source is black, so whatever else arrives has come from its padding or beyond.
TEST_F(WarpTest, WildHomographiesStayInsideBothImages) {
  MultiplyWithCarry random(5);
  // Gives values from -reach to reach in 2001 steps.
  const auto around_zero = [&](double reach) { return (random.Next() % 2001 / 1e3 - 1) * reach; };
  for (Size size : kAwkwardSizes) {
    TestImage src(TD_COLOR_FMT_NV21, size), dst(TD_COLOR_FMT_NV21, size);
    // Some of the awkward sizes cannot form a valid NV21 image.
    if (!IsWellFormed(src)) continue;
    for (const TestImage* image : {&src, &dst}) {
      // Only the pixels are blackened; the padding keeps its other content, which would show up in
      // the output if it were read.
      for (int k : {0, 1}) FillPlane(PlaneBytes(*image, k), 0);
    }
    const TestImage black = [&] {
      TestImage copy(src.format, size);
      EXPECT_OK(ImageCopy(copy, src));
      return copy;
    }();
    for (int i = 0; i < 200; ++i) {
      // Three rounds in four zoom by about 0.14 to 7.4; every fourth may go from about 2e-9 to
      // 5e8.
      const double zoom = std::exp(around_zero(i % 4 ? 2 : 20));
      Homography to_source = {
          zoom, around_zero(0.3),         around_zero(size.width), around_zero(0.3),
          zoom, around_zero(size.height), around_zero(0.02),       around_zero(0.02),
          1};
      Homography h = Inverse(to_source, 0).value();
      // Each of the nine elements is spoiled once, with infinity at even indices and NaN at odd
      // ones. The warp must still report success and leave the output black.
      if (i < 9) h.elements[i] = i % 2 ? NAN : INFINITY;
      ASSERT_OK(Warp(src, dst, h, i % 3 ? WarpMode::kBilinear : WarpMode::kNearest));
      ASSERT_TRUE(SameImages(dst, black) && dst.PaddingIntact()) << i;
    }
  }
}

TEST_F(WarpTest, RefusesWhatItCannotSample) {
  const TestImage gray(TD_COLOR_FMT_GRAY, {8, 8}), words(TD_COLOR_FMT_32BIT, {8, 8});
  // In turn: source and destination are the same image, the formats differ, the heights differ,
  // and 32-bit pixels are asked to be blended.
  EXPECT_EQ(Warp(gray, gray, kSlightTurn), Status::kInvalidArgument);
  EXPECT_EQ(Warp(gray, words, kSlightTurn), Status::kInvalidArgument);
  EXPECT_EQ(Warp(gray, TestImage(gray.format, {8, 9}), kSlightTurn), Status::kInvalidArgument);
  EXPECT_EQ(Warp(words, TestImage(words.format, {8, 8}), kSlightTurn, WarpMode::kBilinear),
            Status::kInvalidArgument);
}

TEST_F(WarpTest, PairIsWarpedWithMirroredSurroundings) {
  const Size size = {200, 150};
  const auto ramp = TestPlane8::Of(size, [](int x, int y) { return (x + y) / 2; });
  // Each pair holds its own coordinates, so the output tells directly where it was taken from. The
  // halved size of 100x75 keeps them within 8 bits.
  const auto chroma = TestPlane<ChromaPair>::Of(size.Halved(), [](int x, int y) {
    return ChromaPair{uint8_t(x), uint8_t(y)};
  });
  TestPlane8 main(size), aux(size);
  TestPlane<ChromaPair> chroma_out(size.Halved());
  const PairPlanes planes = {ramp, main, ramp, aux, chroma, chroma_out};
  const Homography back = Inverse(kSlightTurn).value();
  ExpectSurvivesOutOfMemory(
      [&] { return Rect_ApplyToPair(pool_.get(), kProcessHeap, planes, kSlightTurn, back); });

  const auto source = [&](const Homography& to_source, int x, int y) {
    const Position at = HomographyApply(to_source, {double(x), double(y)});
    return Point{MirrorIndex(int(std::lround(at.x)), size.width),
                 MirrorIndex(int(std::lround(at.y)), size.height)};
  };
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width - 1; ++x) {
      // The main image is warped by kSlightTurn and the auxiliary one by its inverse, so looking
      // up their sources uses the two maps the other way round.
      const Point of_main = source(back, x, y), of_aux = source(kSlightTurn, x, y);
      ASSERT_NEAR(main.At(x, y), ramp.At(of_main.x, of_main.y), 1) << x << ", " << y;
      ASSERT_NEAR(aux.At(x, y), ramp.At(of_aux.x, of_aux.y), 1) << x << ", " << y;
      ASSERT_NEAR(chroma_out.At(x / 2, y / 2).first, of_main.x / 2, 2) << x << ", " << y;
      ASSERT_NEAR(chroma_out.At(x / 2, y / 2).second, of_main.y / 2, 2) << x << ", " << y;
    }
  }

  // Runs without the chroma planes. At a width of 200, a shift of 198 still leaves two columns of
  // overlap and is accepted; 199 leaves one and is refused.
  const auto shifted = [&](double by) {
    return Rect_ApplyToPair(pool_.get(), kProcessHeap, {ramp, main, ramp, aux}, back,
                            Homography::Translation(by, 0));
  };
  EXPECT_OK(shifted(198));
  EXPECT_EQ(shifted(199), Status::kUnusableScene);
}

}  // namespace
}  // namespace lumiset
