/*
 * Checks the conversion to 8-bit hue, saturation and lightness, stored in that order. Known
 * colours pin Hls_Pixel, and OpenCV's float conversion serves as an independent reference for
 * whole pictures. The grouped code is then held to Hls_Pixel, and the other source formats to
 * Bgr24ToHls, so the later tests lean on the earlier ones.
 */
#include "imagelib/color/hls.h"

#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "imagelib/color/yuv_q14.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

using Picture = TestPlane<Pixel3>;

TEST(Hls, KnownColours) {
  // Hue maps 360 degrees to 255, so green at 120 degrees is 85 and blue is 170. Greys get hue 170
  // with no saturation, and a red that leans to blue gets 0.
  const struct {
    Pixel3 bgr;
    Pixel3 hsl;
  } cases[] = {{{{0, 0, 255}}, {{0, 255, 128}}},     {{{0, 255, 0}}, {{85, 255, 128}}},
               {{{255, 0, 0}}, {{170, 255, 128}}},   {{{50, 50, 50}}, {{170, 0, 50}}},
               {{{255, 255, 255}}, {{170, 0, 255}}}, {{{128, 0, 255}}, {{0, 255, 128}}},
               {{{40, 90, 120}}, {{26, 127, 80}}}};
  for (const auto& c : cases) {
    EXPECT_EQ(Hls_Pixel(c.bgr.channel[0], c.bgr.channel[1], c.bgr.channel[2]), c.hsl);
  }
}

TEST(Hls, StaysCloseToOpenCv) {
  const Picture bgr = Picture::Noise({101, 38}, 1);
  const Picture hsl(bgr.size());
  ASSERT_OK(Bgr24ToHls(bgr, hsl));
  EXPECT_TRUE(hsl.PaddingIntact());
  cv::Mat_<cv::Vec3f> hls;
  // Scaled to 0 to 1, the range in which OpenCV takes float pictures; it returns hue in degrees.
  MatOf(bgr).convertTo(hls, CV_32F, 1 / 255.0);
  cv::cvtColor(hls, hls, cv::COLOR_BGR2HLS);
  for (int y : bgr.Rows()) {
    for (int x = 0; x < bgr.width; ++x) {
      const float degrees = hls(y, x)[0];
      // Greys have no hue to compare. At 300 degrees the expected value drops from 212.5 to 0, so
      // a tiny rounding difference could land on either side.
      if (hls(y, x)[2] > 0 && std::abs(degrees - 300) > 0.01f) {
        ASSERT_NEAR(hsl.At(x, y).channel[0], degrees > 300 ? 0 : degrees * 255 / 360, 1.5);
      }
      // OpenCV orders its channels hue, lightness, saturation, hence the crossed indices.
      ASSERT_NEAR(hsl.At(x, y).channel[1], hls(y, x)[2] * 255, 1.5);
      // Half a step for rounding, plus a little for float error.
      ASSERT_NEAR(hsl.At(x, y).channel[2], hls(y, x)[1] * 255, 0.51);
    }
  }
}

TEST(Hls, GroupsOfEightGiveWhatEachPixelGives) {
  // Widths below, at and just past multiples of eight, so that leftovers of several lengths follow
  // the groups.
  for (const int width : {3, 4, 7, 8, 9, 13, 17, 24, 101}) {
    const Picture bgr = Picture::Noise({width, 4}, width);
    const Picture hsl(bgr.size());
    ASSERT_OK(Bgr24ToHls(bgr, hsl));
    EXPECT_TRUE(hsl.PaddingIntact());
    EXPECT_TRUE(SamePlanes(hsl, Picture::Of(bgr.size(),
                                            [&](int x, int y) {
                                              const Pixel3 pixel = bgr.At(x, y);
                                              return Hls_Pixel(pixel.channel[0], pixel.channel[1],
                                                               pixel.channel[2]);
                                            })))
        << "width " << width;
  }
  // Every grey and primary, and the reds that lean to blue, in one group.
  const uint8_t blue[kHlsGroup] = {0, 0, 255, 50, 255, 128, 40, 0};
  const uint8_t green[kHlsGroup] = {0, 255, 0, 50, 255, 0, 90, 0};
  const uint8_t red[kHlsGroup] = {255, 0, 0, 50, 255, 255, 120, 0};
  Pixel3 group[kHlsGroup];
  Hls_Planes8(group, blue, green, red);
  for (int i = 0; i < kHlsGroup; ++i) EXPECT_EQ(group[i], Hls_Pixel(blue[i], green[i], red[i]));
}

TEST(Hls, OtherFormatsGoThroughBgr) {
  const Size size = {13, 5};
  const Picture actual(size);
  // Reads `actual` when called, so each call must come right after the conversion it checks.
  const auto is_hls_of = [&](auto bgr_at) {
    const Picture expected(size);
    EXPECT_OK(Bgr24ToHls(Picture::Of(size, bgr_at), expected));
    return SamePlanes(actual, expected);
  };

  const auto words = TestPlane<uint16_t>::Noise(size, 1);
  const auto fields = [&](int blue_shift, int red_shift) {
    // The shifts are captured by value because the returned lambda outlives the call that made
    // them.
    return [&, blue_shift, red_shift](int x, int y) {
      const int word = words.At(x, y);
      // Fields are scaled without repeating their high bits, so the largest values are 248 and
      // 252.
      return Pixel3{{uint8_t((word >> blue_shift) % 32 * 8), uint8_t((word >> 5) % 64 * 4),
                     uint8_t((word >> red_shift) % 32 * 8)}};
    };
  };
  EXPECT_OK(Rgb565ToHls(words, actual));
  EXPECT_TRUE(is_hls_of(fields(0, 11)));
  EXPECT_OK(Bgr565ToHls(words, actual));
  EXPECT_TRUE(is_hls_of(fields(11, 0)));

  const TestPlane8 luma = TestPlane8::Noise(size, 2);
  const TestPlane8 u = TestPlane8::Noise(size.Halved(), 3);
  const TestPlane8 v = TestPlane8::Noise(size.Halved(), 4);
  EXPECT_OK(I420ToHls(luma, u, v, actual));
  EXPECT_TRUE(is_hls_of([&](int x, int y) {
    // In column 12 the half index would be 6; the odd last column takes the chroma of the pair
    // before it.
    const int column = std::min(x / 2, 5);
    return YuvToBgrQ14(luma.At(x, y), u.ClampedRow(y / 2)[column], v.ClampedRow(y / 2)[column]);
  }));

  EXPECT_EQ(I420ToHls(luma, u, {}, actual), Status::kNullArgument);
  // The target has fewer rows than the source.
  EXPECT_EQ(Rgb565ToHls(words, actual.CropRows({0, 2})), Status::kUnsupportedImage);
}

}  // namespace

}  // namespace lumiset
