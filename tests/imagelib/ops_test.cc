/*
 * Runs the per-plane image operations on small planes and compares them with OpenCV, with a
 * formula evaluated per pixel, or with sums worked out by hand. Destinations are reused between
 * some calls, so the later call must also clear or overwrite what the earlier one left. The
 * operations that take a CornerRect include its last column and row, whereas Rect and Crop exclude
 * theirs, hence the added ones in the expected rectangles. Sizes are mostly odd or otherwise
 * uneven, to reach the ends of rows.
 */
#include <opencv2/imgproc.hpp>

#include <numeric>
#include <vector>

#include "base/mat_plane.h"
#include "imagelib/ops/colour_class.h"
#include "imagelib/ops/plane_ops.h"
#include "imagelib/ops/tone.h"
#include "imagelib/ops/tracker_sums.h"
#include "imagelib/ops/warp_affine.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

constexpr Size kSize = {21, 14};

// The brightest ramp value is 20 + 7 * 20 + 5 * 13 = 225, so nothing saturates and interpolation
// stays linear. As in cv::warpAffine by default, the matrix maps source to destination and is
// inverted for sampling.
TEST(WarpAffine, FollowsAGeneralMatrixOnARamp) {
  const auto ramp = TestPlane8::Of(kSize, [](int x, int y) { return 20 + 7 * x + 5 * y; });
  const AffineMatrix matrix = {1.1f, 0.3f, -2, -0.2f, 0.9f, 3};
  const TestPlane8 dst(kSize);
  ASSERT_OK(WarpAffine_Gray(ramp, dst, matrix));
  cv::Mat expected;
  cv::warpAffine(MatOf(ramp), expected, cv::Matx23f(matrix.data()), {kSize.width, kSize.height});
  // Pixels in this rectangle sample well within the source, so the two border treatments cannot
  // differ here. The tolerance of 2 levels allows for different rounding of the fractions.
  const cv::Rect inside(6, 4, 10, 7);
  EXPECT_LE(cv::norm(MatOf(dst)(inside), expected(inside), cv::NORM_INF), 2);
  // Pixel (0, 0) maps back to about (2.6, -2.8), above the source, and is filled with 0.
  EXPECT_EQ(dst.At(0, 0), 0);
}

TEST(WarpAffine, HalfAPixelGivesTruncatedMeansOfEveryByte) {
  const auto src = TestPlane<Pixel4>::Noise(kSize, 1);
  const TestPlane<Pixel4> dst(kSize);
  ASSERT_OK(WarpAffine_4Ch(src, dst, {1, 0, -0.5f, 0, 1, 0}));
  const Plane8 in = AsBytes(src);
  EXPECT_TRUE(SamePlanes(AsBytes(dst), TestPlane8::Of(in.size(), [&](int x, int y) {
                           // Moving the image left by half a pixel makes each byte the mean of
                           // itself and the same channel 4 bytes on. Bytes 10 and 13 give 11, not
                           // 12. The last pixel has no right neighbour and is averaged with
                           // itself, which leaves it unchanged.
                           return (in.At(x, y) + in.At(x + 4 < in.width ? x + 4 : x, y)) / 2;
                         })));
}

// The matrix is given in luma pixels, so chroma has to move by half of it: 2 right and 4 down
// become 1 and 2. Even shifts keep both on whole samples, which lets a plain rectangle copy serve
// as the expected result.
TEST(WarpAffine, ChromaMovesWithItsLuma) {
  const AffineMatrix shift = {1, 0, 2, 0, 1, 4};
  const auto expect_shifted = [](const ImageDescriptor& src, const ImageDescriptor& dst) {
    const TestImage expected(src.format, kSize);
    // The uncovered border is expected to be 0 in the chroma planes too, not a neutral 128.
    for (int k = 0; k < LayoutOf(src.format).plane_count; ++k)
      FillPlane(PlaneBytes(expected, k), 0);
    ASSERT_OK(ImageCopyRect(expected, {2, 4, 21, 14}, src, {0, 0, 19, 10}));
    EXPECT_TRUE(SameImages(dst, expected));
  };
  const TestImage nv21 = TestImage::Noise(TD_COLOR_FMT_NV21, kSize, 1);
  const TestImage nv21_out(TD_COLOR_FMT_NV21, kSize);
  ASSERT_OK(WarpAffine_SemiPlanar(LumaOf(nv21), ChromaOf(nv21), LumaOf(nv21_out),
                                  ChromaOf(nv21_out), shift));
  expect_shifted(nv21, nv21_out);

  const TestImage in = TestImage::Noise(TD_COLOR_FMT_I420, kSize, 1);
  const TestImage out(TD_COLOR_FMT_I420, kSize);
  ASSERT_OK(WarpAffine_Planar420({LumaOf(in), PlaneBytes(in, 1), PlaneBytes(in, 2)},
                                 {LumaOf(out), PlaneBytes(out, 1), PlaneBytes(out, 2)}, shift));
  expect_shifted(in, out);
}

TEST(WarpAffine, DegenerateArguments) {
  const auto src = TestPlane8::Noise(kSize, 1);
  const TestPlane8 dst(kSize);
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse. The call still succeeds, and the
  // pixel checked samples the source origin.
  ASSERT_OK(WarpAffine_Gray(src, dst, {1, 2, 5, 2, 4, 5}));
  EXPECT_EQ(dst.At(9, 9), src.At(0, 0));
  // Coefficients that overflow or are not a number must not stop the call; the pixels are left
  // unchecked.
  EXPECT_OK(WarpAffine_Gray(src, dst, {1e-20f, 0, 1e30f, 0, 1e-10f, NAN}));
  // The all-zero matrix would be accepted, as singular ones are. It is the destination of 4 rows
  // against a source of 14 that is refused.
  EXPECT_EQ(WarpAffine_Gray(src, dst.CropRows({0, 4}), {}), Status::kUnsupportedImage);
  EXPECT_EQ(WarpAffine_Gray({}, dst, {}), Status::kNullArgument);
}

TEST(IntegralImage, MatchesOpenCvAndRestartsAtARectangle) {
  const auto src = TestPlane8::Noise(kSize, 1);
  // One column and row more than the source, as in OpenCV: entry (x, y) sums the pixels left of x
  // and above y, so the first row and column are 0.
  const TestPlane<uint32_t> sums({kSize.width + 1, kSize.height + 1});
  cv::Mat expected;
  cv::integral(MatOf(src), expected);
  ASSERT_OK(IntegralImage(src, sums));
  EXPECT_TRUE(SamePlanes(sums, PlaneOf<uint32_t>(expected)));

  const CornerRect corners = {2, 1, 7, 2};
  ASSERT_OK(IntegralImageRect(src, sums, &corners));
  // The corners cover 6 by 2 pixels, and their full sum lands one right of and one below the last
  // pixel. Positions stay those of the whole image, but the summing starts afresh at the
  // rectangle.
  EXPECT_EQ(sums.At(8, 3), cv::sum(MatOf(src.Crop({2, 1, 8, 3})))[0]);
  // The earlier full integral is still in the plane, so a count of 12 shows that entries outside
  // the rectangle were cleared.
  EXPECT_EQ(cv::countNonZero(MatOf(sums)), 6 * 2);
}

TEST(PlaneDifferences, MatchTheirDefinitions) {
  const auto a = TestPlane8::Noise({45, 4}, 1);
  const auto b = TestPlane8::Noise({45, 4}, 2, 7);
  const auto c = TestPlane8::Noise({45, 4}, 3, 0);
  const TestPlane8 dst(a.size());
  const auto distance = [&](ConstPlane8 from, int x, int y) {
    return std::abs(from.At(x, y) - c.At(x, y));
  };
  ASSERT_OK(AbsDiffPlanes(a, c, dst));
  EXPECT_TRUE(
      SamePlanes(dst, TestPlane8::Of(a.size(), [&](int x, int y) { return distance(a, x, y); })));
  EXPECT_EQ(AbsDiffPlanes(a, c, {}), Status::kNullArgument);

  const CornerRect corners = {1, 1, 40, 2};
  ASSERT_OK(MinAbsDiff3Rect(a, b, c, dst, &corners));
  // The plane still holds the absolute differences from before, so the zeros outside the rectangle
  // must have been written by this call.
  EXPECT_TRUE(SamePlanes(dst, TestPlane8::Of(a.size(), [&](int x, int y) {
                           return Rect{1, 1, 41, 3}.Contains({x, y})
                                      ? std::min(distance(a, x, y), distance(b, x, y))
                                      : 0;
                         })));

  // A row of 45 bytes has 23 even positions, 0 to 44, so the odd width rounds up. A destination of
  // 7 columns does not match and is refused.
  const TestPlane8 even({23, 4});
  ASSERT_OK(ExtractEvenBytes(a, even));
  EXPECT_TRUE(
      SamePlanes(even, TestPlane8::Of(even.size(), [&](int x, int y) { return a.At(2 * x, y); })));
  EXPECT_EQ(ExtractEvenBytes(a, even.Crop({0, 0, 7, 4})), Status::kUnsupportedImage);
}

TEST(TrackerSums, MeasureASubPixelShiftOfARamp) {
  // The ramp is one column and one row larger than the 9 by 4 window because interpolation reads
  // the right and lower neighbour of each pixel.
  const auto ramp = TestPlane8::Of({10, 5}, [](int x, int y) { return 8 * x + 4 * y; });
  const TestPlane<Gradient32> gradients({9, 4});
  // Constant gradients unrelated to the ramp's own slope make each sum a simple product, and their
  // different sizes and signs would expose swapped axes.
  FillPlane(gradients, {3, -2});
  MismatchSums mismatch;
  GradientSums products;
  // A quarter of a pixel to the right and half a pixel down is 2 + 2 levels brighter.
  ASSERT_OK(LucasKanade_WindowSums({ramp.Crop({0, 0, 9, 4}), gradients, ramp, 192, 128}, mismatch,
                                   products));
  // 192 and 128 are the weights out of 256 of the left column and the upper row. The difference is
  // first image minus second, -4 for each of the 36 pixels, and keeps the scale of 256: 36 * -4 *
  // 256 * 3 = -110592.
  EXPECT_EQ(int32_t(mismatch.bx), 36 * -4 * 256 * 3);
  EXPECT_EQ(int32_t(mismatch.by), 36 * -4 * 256 * -2);
  // The gradient products carry no such scale: 324, -216 and 144.
  EXPECT_EQ(
      (std::vector<int32_t>{int32_t(products.gxx), int32_t(products.gxy), int32_t(products.gyy)}),
      (std::vector{36 * 9, 36 * -6, 36 * 4}));
}

TEST(ColourClass, LooksUpPixelsAndBlocks) {
  std::vector<uint64_t> table(kColourClassEntries);
  // Neighbouring entries mostly share their low byte, but the table as a whole varies enough to
  // reveal a wrong index. The entries are wider than a class; the low byte is what is stored.
  for (size_t k = 0; k < table.size(); ++k) table[k] = k * 0x101 >> 5;
  TestImage image = TestImage::Noise(TD_COLOR_FMT_I444, {7, 4}, 1);
  const TestPlane8 classes({7, 4});
  // The fourth plane of the descriptor receives the classes, so the image is both input and
  // output.
  image.plane[3] = classes.data;
  image.pitch[3] = int32_t(classes.stride);
  const auto expected = [&](int x, int chroma_x, int y) {
    // The index packs 3 bits of luma and 5 bits of each chroma, up to 8191. Luma 100 with chroma
    // 130 and 60 gives 3 * 1024 + 16 * 32 + 7 = 3591, whose entry is 28840 and whose class is 168.
    return uint8_t(
        table[LumaOf(image).At(x, y) / 32 * 1024 + PlaneBytes(image, 1).At(chroma_x, y) / 8 * 32 +
              PlaneBytes(image, 2).At(chroma_x, y) / 8]);
  };
  // The block lookup refuses full-width chroma. Relabelling the same planes as I422 makes it read
  // chroma at half the column, which stays within the wider rows.
  EXPECT_EQ(ColourClassLookup2x2(&image, table.data()), Status::kNullArgument);
  image.format = TD_COLOR_FMT_I422;

  ASSERT_OK(ColourClassLookup2x2(&image, table.data()));
  EXPECT_TRUE(SamePlanes(classes, TestPlane8::Of({7, 4}, [&](int x, int y) {
                           // The upper left pixel of a block decides the class of all four. Column
                           // 6 has no partner at a width of 7 and is left unwritten.
                           return x == 6 ? kUnwritten : expected(x & ~1, x / 2, y & ~1);
                         })));
  const CornerRect corners = {1, 0, 6, 2};
  ASSERT_OK(ColourClassLookup(&image, table.data(), &corners));
  EXPECT_TRUE(SamePlanes(classes, TestPlane8::Of({7, 4}, [&](int x, int y) {
                           // The per-pixel lookup takes chroma at the full column even under the
                           // I422 label. It also clears what lies outside the rectangle, here
                           // column 0 and row 3, which the block lookup had filled.
                           return x >= 1 && y <= 2 ? expected(x, x, y) : 0;
                         })));
}

TEST(ToneEnhance, ActsWhereTheWeightsAre) {
  std::array<int32_t, 256> inverted;
  // Filling from the back gives inverted[v] = 255 - v.
  std::iota(inverted.rbegin(), inverted.rend(), 0);
  const auto weights = TestPlane8::Of({4, 2}, [](int x, int) { return x < 2 ? 0 : 255; });
  // Two luma rows of 4 bytes, then one chroma row with a pair for each 2 by 2 block. The zero
  // weights cover the left block, so its four luma bytes and its pair must stay as they are.
  const std::vector<uint8_t> frame = {10, 20, 30, 40, 50, 60, 70, 80, 200, 60, 200, 60};

  std::vector<uint8_t> gentle = frame;
  ToneEnhanceNv21({4, 2, 4, 4, gentle.data()}, weights, inverted, 200);
  // The full weight of 255 stops just short of the curve: 30 maps to 225, and (30 * 1 + 225 * 255)
  // / 256 truncates to 224.
  EXPECT_EQ(gentle, (std::vector<uint8_t>{10, 20, 224, 214, 50, 60, 184, 174, 200, 60, 204, 69}));
  std::vector<uint8_t> strong = frame;
  ToneEnhanceNv21Neon({4, 2, 4, 4, strong.data()}, weights, inverted, 40);
  EXPECT_EQ(strong[10], 203);
  EXPECT_EQ(strong[11], 66);
  // This call works in place on the output of the one before, so the chroma starts from 203 and
  // not from 200.
  ToneEnhanceNv21Neon({4, 2, 4, 4, strong.data()}, weights, inverted, 65535);
  EXPECT_EQ(strong[10], 203 + 9);
}

}  // namespace
}  // namespace lumiset
