/*
 * Runs the routines that shrink, resize, remap and warp images on small synthetic planes and
 * compares the output with fixed numbers, with values worked out in the test, or with OpenCV.
 * Interleaved pixels are treated as byte planes: InBytes widens a pixel size by the channel count,
 * and ChannelsOf turns such a plane back into pixels for OpenCV. The remap tests pair a one-row
 * list of positions with ramp images, in which a byte's value follows from its plane and place, so
 * an average tells where it was taken. Several tests also check that nothing was written into the
 * padding.
 */
#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "depth_map_estimator/image_process/area_downscale.h"
#include "depth_map_estimator/image_process/remap.h"
#include "depth_map_estimator/image_process/resize.h"
#include "depth_map_estimator/image_process/resize_sampled.h"
#include "depth_map_estimator/image_process/warp_image.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

Size InBytes(Size size, int channels) { return {size.width * channels, size.height}; }

cv::Mat ChannelsOf(Plane8 bytes, int channels) { return MatOf(bytes).reshape(channels); }

TEST(DownScale, AveragesTheSamplesOfEachFactor) {
  const auto grid = [](std::vector<int> places) {
    std::vector<Point> points;
    for (int y : places) {
      for (int x : places) points.push_back({x, y});
    }
    return points;
  };
  // Offsets read inside each factor-by-factor block. Factor 5 reads all 25 pixels, the larger ones
  // skip some, and factor 4 takes a staggered set of four, so the choice of places is part of the
  // expected result.
  const std::pair<int, std::vector<Point>> cases[] = {{1, grid({0})},
                                                      {2, grid({0, 1})},
                                                      {3, grid({0, 2})},
                                                      {4, {{1, 1}, {3, 1}, {0, 2}, {2, 2}}},
                                                      {5, grid({0, 1, 2, 3, 4})},
                                                      {7, grid({0, 2, 4, 6})},
                                                      {12, grid({0, 4, 8})}};
  for (const auto& c : cases) {
    for (int channels : {1, 2, 3}) {
      const int factor = c.first;
      const auto src = TestPlane8::Noise(InBytes({149, 26}, channels), factor);
      const TestPlane8 dst(InBytes({149 / factor, 26 / factor}, channels));
      DownScale_Area(src, dst, factor, channels);
      // A factor of 0 must leave dst alone: the comparison below still expects the result of the
      // call before it.
      DownScale_Area(src, dst, 0, channels);
      const auto expected = TestPlane8::Of(dst.size(), [&](int i, int y) {
        size_t sum = 0;
        for (Point p : c.second) {
          // i counts bytes, so it is split into pixel and channel. With 3 channels and factor 2,
          // byte 7 is channel 1 of pixel 2, and the sample at p.x = 0 is source byte (2 * 2 + 0) *
          // 3 + 1 = 13.
          sum += src.At((i / channels * factor + p.x) * channels + i % channels, y * factor + p.y);
        }
        // The division is a truncated 12-bit reciprocal, so flat areas can darken. For 25 samples
        // it is 163, and a flat 200 gives 5000 * 163 >> 12 = 198.
        return sum * (4096 / c.second.size()) >> 12;
      });
      EXPECT_TRUE(SamePlanes(dst, expected)) << factor << " " << channels;
      EXPECT_TRUE(dst.PaddingIntact());
    }
  }
}

TEST(DownScale, DeliversThreeChannelsFromEachFormat) {
  const struct {
    uint32_t from, to;
    // The NV21 values, in blue, green, red order, agree with video-range BT.601: luma 165 gives
    // about 173, and a chroma excess of 37 adds about 75 to blue and 59 to red and takes about 45
    // from green.
    Pixel3 expected;
  } cases[] = {{TD_COLOR_FMT_GRAY, TD_COLOR_FMT_RGB24, {{165, 165, 165}}},
               {TD_COLOR_FMT_YUV24, TD_COLOR_FMT_YUV24, {{165, 165, 165}}},
               {TD_COLOR_FMT_NV21, TD_COLOR_FMT_BGR24, {{248, 128, 232}}},
               {TD_COLOR_FMT_YUYV, 0, {}}};
  for (const auto& c : cases) {
    const TestImage src(c.from, {9, 7});  // every byte is 165
    std::array<Pixel3, 6> pixels = {};
    // The caller supplies only size and memory; format and pitch must be filled in by the call. On
    // the unsupported format they stay 0 and the pixels stay untouched.
    ImageDescriptor dst = {0, 3, 2, {pixels[0].channel}};
    EXPECT_EQ(DownScale_AreaToColor(kProcessHeap, src, dst, 3),
              c.to ? Status::kOk : Status::kUnsupportedFormat);
    EXPECT_EQ(dst.format, c.to);
    EXPECT_EQ(dst.pitch[0], c.to ? 9 : 0);
    EXPECT_EQ(pixels.back(), c.expected);
  }
}

TEST(Resize, BilinearIsOpenCvsWithinItsRounding) {
  for (Size from : kAwkwardSizes) {
    for (Size to : kAwkwardSizes) {
      for (int channels : {1, 3}) {
        const auto src = TestPlane8::Noise(InBytes(from, channels), 3);
        const TestPlane8 dst(InBytes(to, channels));
        ASSERT_OK(Resize_BilinearChannels(kProcessHeap, src, dst, channels));
        cv::Mat expected;
        cv::resize(ChannelsOf(src, channels), expected, {to.width, to.height});
        // Equal sizes must give an exact copy; otherwise the two roundings may differ by at most
        // 2.
        EXPECT_LE(cv::norm(ChannelsOf(dst, channels), expected, cv::NORM_INF), from == to ? 0 : 2);
        EXPECT_TRUE(dst.PaddingIntact());
      }
    }
  }
}

// Three samples spread over seven: the weights are rounded to the nearest 128th, and the last
// position, beyond the last sample, copies it.
TEST(Resize, BilinearRoundsItsWeightsAndClampsTheEnd) {
  const std::vector<int> expected = {0, 14, 57, 100, 143, 186, 200};
  for (bool across : {true, false}) {
    const auto line = [&](int length) { return across ? Size{length, 1} : Size{1, length}; };
    // The samples are 0, 100 and 200. Output 2 has its centre at 2.5 * 3 / 7 - 0.5 = 0.571, which
    // becomes 73/128 and gives 57.
    const auto src = TestPlane8::Of(line(3), [](int x, int y) { return 100 * (x + y); });
    const TestPlane8 dst(line(7));
    ASSERT_OK(Resize_BilinearU8(kProcessHeap, src, dst));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(across ? dst.At(i, 0) : dst.At(0, i), expected[i]) << i;
  }
}

TEST(Resize, BandsOfARectangleAddUpToTheWhole) {
  const auto src = TestPlane8::Noise({17, 9}, 1);
  const Rect target = {3, 4, 33, 17};
  // The reference is 0 outside the target, so the bands must also leave 0 there. The resize below
  // writes through a crop into this same plane.
  const auto expected = TestPlane8::Of({40, 24}, [](int, int) { return 0; });
  ExpectSurvivesOutOfMemory(
      [&] { return Resize_BilinearU8(kProcessHeap, src, expected.Crop(target)); });
  const TestPlane8 dst(expected.size());
  BilinearResizer resizer;
  bool rebuild = true;
  // The bands cover rows 0 to 24 once, out of order, so no band may rely on its neighbour having
  // run. The first must clear the rebuild flag, and the others work with what the resizer already
  // holds.
  for (RowRange rows : {RowRange{20, 24}, {0, 2}, {9, 20}, {2, 9}}) {
    ASSERT_OK(Resize_BilinearPlaneRect(kProcessHeap, resizer, rebuild, src, dst, rows, target));
    EXPECT_FALSE(rebuild);
  }
  EXPECT_TRUE(SamePlanes(dst, expected));
}

TEST(Resize, NearestPicksAndBicubicFollowsAParabola) {
  // The largest value is 4 * 49 + 14 = 210, so nothing wraps in a byte.
  const auto src = TestPlane8::Of({8, 8}, [](int x, int y) { return 4 * x * x + 2 * y; });
  const TestPlane8 small({4, 16}), large({16, 16});
  ASSERT_OK(Resize_Nearest(kProcessHeap, src, small, 1));
  EXPECT_TRUE(SamePlanes(
      small, TestPlane8::Of({4, 16}, [&](int x, int y) { return src.At(2 * x, y / 2); })));

  // Bicubic refuses this target, which is narrower than the source.
  EXPECT_EQ(Resize_BicubicPlane(kProcessHeap, src, small), Status::kInvalidArgument);
  ASSERT_OK(Resize_BicubicPlane(kProcessHeap, src, large));
  // Output i lies at source position i / 2, with no half-pixel offset, and 4 * (i / 2)^2 is i * i.
  // At i = 5 the row is 8, so the value is 25 + 8 = 33. The columns and rows near the border are
  // left out.
  for (int i = 2; i < 12; ++i) EXPECT_EQ(large.At(i, 13 - i), i * i + 13 - i);
}

// Maps of one row.
struct Positions {
  explicit Positions(const std::vector<std::array<float, 2>>& list)
      : size{static_cast<int>(list.size()), 1},
        x(TestPlane<float>::Of(size, [&](int i, int) { return list[i][0]; })),
        y(TestPlane<float>::Of(size, [&](int i, int) { return list[i][1]; })) {}

  std::vector<int> Gray(const ImageDescriptor& src) const {
    const TestPlane8 dst(size);
    Remap_ToGray(src, dst, {x, y});
    return {dst.data, dst.data + dst.width};
  }

  // Gives three bytes per position, or one for a gray source, whose format is kept.
  std::vector<int> Color(const ImageDescriptor& src) const {
    const TestImage dst(src.format == TD_COLOR_FMT_GRAY ? src.format : uint32_t{TD_COLOR_FMT_YUV24},
                        size);
    Remap_ColorWorkingImage(src, dst, {x, y});
    return {dst.plane[0], dst.plane[0] + PlaneBytes(dst, 0).width};
  }

  // Must stay ahead of x and y: members are initialized in this order, and both planes are built
  // from size.
  Size size;
  TestPlane<float> x, y;
};

// In plane p, byte x of row y is 40 p + 2 x + 6 y.
TestImage Ramps(uint32_t format, Size size) {
  TestImage image(format, size);
  for (int p = 0; p < LayoutOf(format).plane_count; ++p) {
    const Plane8 bytes = PlaneBytes(image, p);
    CopyPlane(TestPlane8::Of(bytes.size(), [=](int x, int y) { return 40 * p + 2 * x + 6 * y; }),
              bytes);
  }
  return image;
}

TEST(Remap, AveragesTheWindowOfEachFormat) {
  using Values = std::vector<int>;
  // The mean of a window on a ramp is the ramp's value at the window's centre. Position (4.5, 2.5)
  // therefore reads 2 * 4.5 + 6 * 2.5 = 24.
  const Positions at({{4.5f, 2.5f}, {-0.5f, 0}, {-1, 3}, {11, 9}});
  const Size size = {12, 10};
  // NV21 positions are pulled inside: (11, 9) is averaged around (9.5, 7.5), giving 19 + 45 = 64.
  // The two formats below give 0 for the last two positions instead, while -0.5 still counts as
  // pixel 0.
  EXPECT_EQ(at.Gray(Ramps(TD_COLOR_FMT_NV21, size)), (Values{24, 12, 24, 64}));
  EXPECT_EQ(at.Gray(Ramps(TD_COLOR_FMT_GRAY, size)), (Values{24, 4, 0, 0}));
  EXPECT_EQ(at.Gray(Ramps(TD_COLOR_FMT_BGR24, size)), (Values{44, 8, 0, 0}));

  const Positions inside(std::vector{std::array{4.5f, 2.5f}});
  // Chroma is averaged around column 2.5, row 1.5 of the half-size plane. Its bytes alternate, so
  // one channel gives 40 + 2 * 5 + 9 = 59 and the other, a byte later, 61.
  EXPECT_EQ(inside.Color(Ramps(TD_COLOR_FMT_NV21, size)), (Values{24, 61, 59}));
  EXPECT_EQ(inside.Color(Ramps(TD_COLOR_FMT_YV12, size)), (Values{24, 54, 94}));
  EXPECT_EQ(inside.Color(Ramps(TD_COLOR_FMT_RGB24, size)), (Values{42, 44, 46}));
  EXPECT_EQ(inside.Color(Ramps(TD_COLOR_FMT_GRAY, size)), (Values{24}));
}

TEST(Remap, StaysInsideTinyAndOddFramesWhateverTheMapsHold) {
  const Positions wild({{1e30f, 1e30f}, {-1e30f, INFINITY}, {NAN, NAN}, {3, 3}});
  for (uint32_t format : {TD_COLOR_FMT_NV21, TD_COLOR_FMT_YV12}) {
    for (Size size : {Size{2, 2}, {3, 3}, {4, 4}, {5, 9}, {9, 5}}) {
      TestImage src(format, size);
      for (int p = 0; p < LayoutOf(format).plane_count; ++p) FillPlane(PlaneBytes(src, p), 50);
      // A luma position is held between 1 and width - 3, a range that is empty below width 4, so
      // smaller frames give 0. Colour already works from width 3.
      EXPECT_EQ(wild.Gray(src), std::vector<int>(4, size.width < 4 ? 0 : 50));
      EXPECT_EQ(wild.Color(src), std::vector<int>(12, size.width < 3 ? 0 : 50));
    }
  }
}

TEST(WarpImage, AgreesWithOpenCvInside) {
  Homography h = {0.8, 0.03, 4, -0.02, 0.9, 3, 2e-4, -1e-4, 1};
  // The warp takes {2, 1} as the origin of its output, so output pixel (2, 1) goes through h as
  // (0, 0) and reads source (4, 3). OpenCV has no such origin and needs the translation put into
  // the matrix.
  const Homography offset = h * Homography::Translation(-2, -1);
  for (int channels : {1, 2, 3}) {
    const auto src = TestPlane8::Of(InBytes({50, 40}, channels), [=](int i, int y) {
      return 100 + 60 * std::sin(i / channels * 0.2 + i % channels) + 2 * y;
    });
    const TestPlane8 dst(InBytes({45, 33}, channels));
    // No fill is needed, because h sends every output pixel to a place inside the source.
    Homography_WarpImage(src, dst, h, channels, {2, 1}, nullptr);
    cv::Mat expected;
    cv::warpPerspective(ChannelsOf(src, channels), expected, cv::Matx33d(offset.elements.data()),
                        {45, 33}, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP);
    EXPECT_LE(cv::norm(ChannelsOf(dst, channels), expected, cv::NORM_INF), 1) << channels;
  }
}

TEST(WarpImage, ClampsGrayAndFillsColourOutside) {
  const auto src = TestPlane8::Noise({12, 6}, 1);
  const TestPlane8 dst(src.size());
  const uint8_t fill[] = {1, 2, 3};
  // With one channel the fill is ignored and positions are held one pixel inside the border, even
  // under the identity.
  Homography_WarpImage(src, dst, Homography::Identity(), 1, {}, fill);
  EXPECT_TRUE(SamePlanes(dst, TestPlane8::Of(src.size(), [&](int x, int y) {
                           return src.At(std::clamp(x, 1, 10), std::clamp(y, 1, 4));
                         })));
  for (int channels : {2, 3}) {
    // One shift is too large for an int, the other just clears the left edge: 12 bytes are at most
    // 6 pixels, so the last column lands at 5 - 9 = -4.
    for (const Homography& away :
         {Homography::Translation(0, 1e20), Homography::Translation(-9, 0)}) {
      Homography_WarpImage(src, dst, away, channels, {}, fill);
      EXPECT_TRUE(SamePlanes(
          dst, TestPlane8::Of(src.size(), [&](int x, int) { return fill[x % channels]; })));
    }
  }
}

}  // namespace
}  // namespace lumiset
