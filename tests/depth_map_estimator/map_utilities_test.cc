// The small map utilities that no flow of the library calls yet.

#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "depth_map_estimator/image_process/box_mean.h"
#include "depth_map_estimator/image_process/color_guided_filter.h"
#include "depth_map_estimator/image_process/color_ops.h"
#include "depth_map_estimator/image_process/hole_fill.h"
#include "depth_map_estimator/image_process/map_refine.h"
#include "depth_map_estimator/image_process/otsu_threshold.h"
#include "depth_map_estimator/image_process/resize_more.h"
#include "depth_map_estimator/image_process/weighted_median.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

TEST(OtsuThreshold, SplitsBetweenTheClasses) {
  struct Case {
    std::vector<uint8_t> levels;  // one pixel each
    OtsuSplit expected;
  };
  // The threshold belongs to the lower class. In the last case 10 and 20 average 15, and 200 and
  // 220 average 210. Where a whole span of levels would split the pixels equally well, as between
  // 0 and 255, the exact choice is pinned too.
  const Case cases[] = {
      {{7, 7, 7, 7}, {0, 0, 0}},  // nothing to split
      {{0, 0, 255, 255}, {1, 0, 255}},
      {{30, 30, 30, 90}, {30, 30, 90}},
      {{10, 20, 200, 220}, {20, 15, 210}},
  };
  for (const Case& c : cases) {
    const auto plane = TestPlane8::Of({static_cast<int>(c.levels.size()), 1},
                                      [&](int x, int) { return c.levels[x]; });
    const OtsuSplit split = Threshold_Otsu(plane);
    EXPECT_EQ(split.threshold, c.expected.threshold);
    EXPECT_EQ(split.lower_mean, c.expected.lower_mean);
    EXPECT_EQ(split.upper_mean, c.expected.upper_mean);
  }
  // Levels 0, 1 and 2 occur twice each among six pixels, hence a share of 1/3, and level 3 does
  // not occur.
  const auto plane = TestPlane8::Of({3, 2}, [](int x, int) { return x; });
  const auto shares = Histogram_Normalized(plane);
  EXPECT_DOUBLE_EQ(shares[2], 1.0 / 3);
  EXPECT_DOUBLE_EQ(shares[3], 0);
}

// Values from 240 up count as holes, and kHoleValue lies above that limit.
constexpr int kThreshold = 240;
constexpr uint8_t kHoleValue = 250;

struct Filled {
  TestPlane8 map;
  TestPlane8 mask;
};

// Builds the mask from the map, 1 at holes and 0 elsewhere, and then runs the filler, which
// updates both. Callers read 255 in the mask where a hole was bridged.
Filled FillHoles(TestPlane8 map) {
  // The size is read before the map is moved from.
  const Size size = map.size();
  Filled filled = {std::move(map), TestPlane8(size)};
  for (int y : filled.map.Rows()) {
    for (int x = 0; x < filled.map.width; ++x) {
      filled.mask.At(x, y) = filled.map.At(x, y) >= kThreshold ? 1 : 0;
    }
  }
  TestPlane8 dist(filled.map.size());
  HoleFill_RunLength(filled.map, filled.mask, dist, kThreshold);
  return filled;
}

// A map three pixels wide has only its middle column; the row pass has nothing to bridge there.
TEST(HoleFill, BridgesShortRunsOfAColumnAndFillsItsEnds) {
  std::vector<uint8_t> column(120, 60);
  const auto run = [&](int first, int end, uint8_t value) {
    std::fill(column.begin() + first, column.begin() + end, value);
  };
  // Rows 1 and 118 are the innermost neighbours of the column's ends. Their values differ from the
  // 60 in rows 0 and 119, so it shows that the ends are overwritten from them.
  column[1] = 11;
  column[9] = 20;
  // Runs of 50 and 51 rows stand on either side of the longest length that is still bridged.
  run(10, 60, kHoleValue);  // 50 rows
  column[60] = 30;
  column[61] = 40;
  run(62, 113, kHoleValue);  // 51 rows
  run(113, 119, 50);
  const Filled filled =
      FillHoles(TestPlane8::Of({3, 120}, [&](int x, int y) { return x == 1 ? column[y] : 5; }));
  const ConstPlane8 map = filled.map;
  EXPECT_EQ(map.At(1, 0), 11);  // the top gap
  // The run lies between 20 and 30 and is filled with 30 throughout, not with a ramp between the
  // two.
  for (int y = 10; y < 60; ++y) EXPECT_EQ(map.At(1, y), 30) << y;
  for (int y = 62; y < 113; ++y) EXPECT_EQ(map.At(1, y), kHoleValue) << y;
  EXPECT_EQ(map.At(1, 119), 50);  // the bottom gap
  EXPECT_EQ(filled.mask.At(1, 30), 255);
  // Row 61 was valid from the start, so its mask stays 0.
  EXPECT_EQ(filled.mask.At(1, 61), 0);
}

TEST(HoleFill, BridgesShortRunsOfARow) {
  // Draws the hole from first up to but not including end in row 2, with 20 before it and 30 after
  // it. The rows above and below are holes entirely.
  const auto hole_between = [](int first, int end) {
    return TestPlane8::Of({70, 5}, [=](int x, int y) -> uint8_t {
      if (y != 2) return kHoleValue;
      if (x == first - 1) return 20;
      if (x == end) return 30;
      return x >= first && x < end ? kHoleValue : 60;
    });
  };
  // The limit is the same as for columns: 50 pixels are bridged and 51 are left as they were.
  const Filled bridged = FillHoles(hole_between(5, 55));
  for (int x = 5; x < 55; ++x) EXPECT_EQ(bridged.map.At(x, 2), 30) << x;
  const Filled too_long = FillHoles(hole_between(5, 56));
  for (int x = 5; x < 56; ++x) EXPECT_EQ(too_long.map.At(x, 2), kHoleValue) << x;
  // The border becomes a hole, which only the edge gaps fill: the row pass cannot bridge a run
  // that starts at the first column.
  EXPECT_EQ(bridged.map.At(10, 0), 255);
  // Column 4 holds 20 in row 2, which spreads through the gaps above and below it. Column 10 has
  // no valid pixel until its row is bridged, so its border pixel above keeps 255.
  EXPECT_EQ(bridged.map.At(4, 0), 20);
  EXPECT_EQ(bridged.map.At(60, 1), 60);
  EXPECT_EQ(bridged.map.At(69, 4), 60);
}

// The window's sum by its definition, edges repeated.
template <typename T>
double NaiveBoxSum(Plane<const T> src, int x, int y, int radius) {
  double sum = 0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      // Clamping the coordinates repeats the edge pixels, so the window has its full area
      // everywhere and the caller can divide by a constant.
      sum += src.At(std::clamp(x + dx, 0, src.width - 1), std::clamp(y + dy, 0, src.height - 1));
    }
  }
  return sum;
}

template <typename T>
TestPlane<T> WidenedNoise(Size size, uint32_t seed) {
  const auto bytes = TestPlane8::Noise(size, seed);
  // T{7} makes the division happen in T, which gives the floating-point planes fractional values.
  return TestPlane<T>::Of(size, [&](int x, int y) { return bytes.At(x, y) / T{7}; });
}

TEST(BoxMean, AgreesWithTheDefinitionInEachPrecision) {
  for (Size size : kAwkwardSizes) {
    for (int radius : {0, 1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " r" << radius);
      const double area = (2 * radius + 1) * (2 * radius + 1);
      // The single-precision form needs just a radius below the shorter side, the others a whole
      // window below it. With a shorter side of 7 and radius 3, the first accepts and the others
      // refuse, because 7 is not less than 7.
      const bool fits_f32 = radius < std::min(size.width, size.height);
      const bool fits = 2 * radius + 1 < std::min(size.width, size.height);

      const auto f32 = WidenedNoise<float>(size, radius);
      auto f32_mean = TestPlane<float>(size);
      ASSERT_EQ(BoxMean_F32(kProcessHeap, f32, f32_mean, radius) == Status::kOk, fits_f32);
      auto f64 = WidenedNoise<double>(size, radius + 1);
      // This form runs with one plane as both source and destination, so the reference needs a
      // copy of the input.
      const auto f64_source = TestPlane<double>::CopyOf(f64);
      ASSERT_EQ(BoxMean_F64(kProcessHeap, f64, f64, radius) == Status::kOk, fits);
      const auto u8_source = TestPlane8::Noise(size, radius + 2);
      auto u8 = TestPlane8::CopyOf(u8_source);
      ASSERT_EQ(BoxMean_U8InPlace(kProcessHeap, u8, radius) == Status::kOk, fits);
      // The byte form multiplies by a truncated 16-bit reciprocal, and the expected value must
      // repeat that to match exactly.
      const int reciprocal = 65536 / static_cast<int>(area);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          if (fits_f32) {
            EXPECT_NEAR(f32_mean.At(x, y), NaiveBoxSum<float>(f32, x, y, radius) / area, 1e-4);
          }
          if (!fits) {
            // A refused call must leave the plane untouched, which matters for the forms that work
            // in place.
            EXPECT_EQ(f64.At(x, y), f64_source.At(x, y));
            EXPECT_EQ(u8.At(x, y), u8_source.At(x, y));
            continue;
          }
          EXPECT_NEAR(f64.At(x, y), NaiveBoxSum<double>(f64_source, x, y, radius) / area, 1e-4);
          const int sum = static_cast<int>(NaiveBoxSum<uint8_t>(u8_source, x, y, radius));
          ASSERT_EQ(u8.At(x, y), (sum * reciprocal) >> 16) << x << "," << y;
        }
      }
    }
  }
  auto white = TestPlane8::Of({6, 6}, [](int, int) { return 255; });
  ASSERT_OK(BoxMean_U8InPlace(kProcessHeap, white, 1));
  // Nine pixels of 255 sum to 2295, and 2295 * 7281 >> 16 is 254, so white loses one level.
  EXPECT_EQ(white.At(3, 3), 254);
}

// A guide with an edge: left half dark, right half bright.
TestPlane<Pixel3> EdgeGuide(Size size) {
  return TestPlane<Pixel3>::Of(size, [&](int x, int y) {
    const uint8_t level = x < size.width / 2 ? 40 : 200;
    return Pixel3{{level, static_cast<uint8_t>(level / 2 + y), 90}};
  });
}

TEST(ColorGuidedFilter, KeepsTheGuidesEdgesAndSmoothsAFlatGuidesWay) {
  const Size size = {40, 24};
  const auto guide = EdgeGuide(size);
  // The step lies at column 20, right on the guide's edge.
  auto step = TestPlane<double>::Of(size, [&](int x, int) { return x < 20 ? 0.2 : 0.8; });
  ASSERT_OK(ColorGuidedFilter_F64(kProcessHeap, guide, 3, step, 1e-4));
  // A plain box of radius 3 at column 19 would take 3 of its 7 columns from the right and give
  // about 0.46 instead of 0.2.
  for (int x : {18, 19, 20, 21}) EXPECT_NEAR(step.At(x, 12), x < 20 ? 0.2 : 0.8, 0.02) << x;

  // A flat guide explains nothing: the output is the box mean of the box mean.
  const auto flat = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{9, 9, 9}}; });
  const auto input =
      TestPlane<double>::Of(size, [&](int x, int y) { return (x * 7 + y * 3) % 11 / 10.0; });
  auto filtered = TestPlane<double>::CopyOf(input);
  ASSERT_OK(ColorGuidedFilter_F64(kProcessHeap, flat, 2, filtered, 1e-4));
  // Without variance in the guide, each window's slope is zero and its offset is the window's
  // mean. Averaging those offsets makes the second pass.
  auto twice = TestPlane<double>::CopyOf(input);
  ASSERT_OK(BoxMean_F64(kProcessHeap, twice, twice, 2));
  ASSERT_OK(BoxMean_F64(kProcessHeap, twice, twice, 2));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) EXPECT_NEAR(filtered.At(x, y), twice.At(x, y), 1e-6);
  }
  // A radius of 2 needs a window of 5, which is not smaller than a side of 5, so the filter
  // refuses just as the double-precision box mean does.
  auto tiny = TestPlane<double>(Size{5, 5});
  EXPECT_EQ(ColorGuidedFilter_F64(kProcessHeap, TestPlane<Pixel3>(Size{5, 5}), 2, tiny, 1e-4),
            Status::kInvalidArgument);
}

// The statistics of a guide's windows, as the weighted median expects them.
struct GuideStatistics {
  std::array<TestPlane<float>, 6> covariance;
  std::array<TestPlane<float>, 3> channels;
  std::array<TestPlane<float>, 3> means;

  // The radius must be below the guide's shorter side, or the box means fail. The checks are
  // EXPECT rather than ASSERT because a constructor cannot use the latter, which returns from a
  // void function.
  GuideStatistics(Plane<const Pixel3> guide, int radius) {
    const Size size = guide.size();
    for (int c = 0; c < 3; ++c) {
      channels[c] = TestPlane<float>::Of(
          size, [&](int x, int y) { return guide.At(x, y).channel[c] / 255.0f; });
      means[c] = TestPlane<float>(size);
      EXPECT_OK(BoxMean_F32(kProcessHeap, channels[c], means[c], radius));
    }
    // These are the upper triangle of the symmetric 3x3 matrix, row by row: entry 1 pairs channels
    // 0 and 1, entry 5 pairs channel 2 with itself. The filter reads the entries by this order.
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    for (int e = 0; e < 6; ++e) {
      const int a = pairs[e][0];
      const int b = pairs[e][1];
      auto product = TestPlane<float>::Of(
          size, [&](int x, int y) { return channels[a].At(x, y) * channels[b].At(x, y); });
      covariance[e] = TestPlane<float>(size);
      EXPECT_OK(BoxMean_F32(kProcessHeap, product, covariance[e], radius));
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          // The covariance is the mean of the product less the product of the means. Until this
          // step the plane holds just the former.
          covariance[e].At(x, y) -= means[a].At(x, y) * means[b].At(x, y);
        }
      }
    }
  }

  WeightedMedianGuide View() const {
    WeightedMedianGuide view;
    for (int e = 0; e < 6; ++e) view.covariance[e] = covariance[e];
    for (int c = 0; c < 3; ++c) {
      view.channels[c] = channels[c];
      view.means[c] = means[c];
    }
    return view;
  }
};

TEST(WeightedMedian, FollowsTheGuideWhereItHasTexture) {
  constexpr Size kSize = {40, 30};
  constexpr int kRadius = 3;
  // This value differs from the labels that the filter can give here, so an untouched pixel can be
  // told from a filtered one.
  constexpr uint8_t kUnset = 77;
  // A stripe two pixels wide, of another colour and label than the rest.
  const auto in_stripe = [](int x) { return x == 20 || x == 21; };
  const auto guide = TestPlane<Pixel3>::Of(kSize, [&](int x, int y) {
    return in_stripe(x) ? Pixel3{{220, 30, 60}} : Pixel3{{40, static_cast<uint8_t>(90 + y), 150}};
  });
  const GuideStatistics statistics(guide, kRadius);
  const auto labels = TestPlane8::Of(kSize, [&](int x, int) { return in_stripe(x) ? 100 : 20; });
  const PoolOwner four(ParallelEngine_Create(kProcessHeap, 4));
  // The result must be the same without a pool and with one of four.
  for (ParallelEngine* pool : {static_cast<ParallelEngine*>(nullptr), four.get()}) {
    auto out = TestPlane8::Of(kSize, [](int, int) { return kUnset; });
    ASSERT_OK(WeightedMedian_Filter(pool, statistics.View(), kRadius, labels, out));
    for (int y = 0; y < kSize.height; ++y) {
      for (int x = 0; x < kSize.width; ++x) {
        // Away from the stripe the guide is too flat to be filtered by.
        const bool filtered =
            x >= 20 - kRadius && x <= 21 + kRadius && y >= kRadius && y < kSize.height - kRadius;
        // Most of a stripe pixel's window lies outside the stripe; a plain median would lose it.
        const int expected = !filtered ? kUnset : in_stripe(x) ? 101 : 21;
        // Labels come out one higher than they went in: 100 as 101 and 20 as 21. The filtered area
        // is columns 17 to 24 and rows 3 to 26. At a stripe pixel, 14 of the window's 49 pixels
        // belong to the stripe.
        ASSERT_EQ(out.At(x, y), expected) << x << "," << y;
      }
    }
  }

  // A flat guide leaves the output as it was.
  const auto flat = TestPlane<Pixel3>::Of(kSize, [](int, int) { return Pixel3{{5, 5, 5}}; });
  auto out = TestPlane8::Of(kSize, [](int, int) { return kUnset; });
  ASSERT_OK(
      WeightedMedian_Filter(nullptr, GuideStatistics(flat, kRadius).View(), kRadius, labels, out));
  EXPECT_EQ(out.At(20, 15), kUnset);
}

// The record holds a pointer and a stride, not the pixels, so the plane must live as long as the
// record is used. The width counts pixels and the stride bytes.
ImageDescriptor PackedRecord(uint32_t format, Plane<Pixel3> pixels) {
  return {format,
          pixels.width,
          pixels.height,
          {AsBytes(pixels).data},
          {static_cast<int32_t>(pixels.stride)}};
}

TEST(ColorOps, ConvertToGrayAndLuvAsOpenCvDoes) {
  const Size size = {31, 9};
  const auto bytes = TestPlane8::Noise({3 * size.width, size.height}, 5);
  auto bgr = TestPlane<Pixel3>::Of(size, [&](int x, int y) {
    return Pixel3{{bytes.At(3 * x, y), bytes.At(3 * x + 1, y), bytes.At(3 * x + 2, y)}};
  });
  // The same picture with its outer channels swapped, so both orders must give identical grays.
  auto rgb = TestPlane<Pixel3>::Of(size, [&](int x, int y) {
    const Pixel3 p = bgr.At(x, y);
    return Pixel3{{p.channel[2], p.channel[1], p.channel[0]}};
  });
  const cv::Mat bgr_mat(size.height, size.width, CV_8UC3, bgr.data, bgr.stride);
  cv::Mat gray_expected, luv_expected, bgr_float;
  cv::cvtColor(bgr_mat, gray_expected, cv::COLOR_BGR2GRAY);
  // OpenCV's conversion from linear BGR expects floats from 0 to 1, hence the scaling by 1/255.
  bgr_mat.convertTo(bgr_float, CV_32FC3, 1.0 / 255);
  cv::cvtColor(bgr_float, luv_expected, cv::COLOR_LBGR2Luv);

  TestPlane8 from_bgr(size), from_rgb(size), from_yuv(size);
  ASSERT_OK(Image_ToGray(PackedRecord(TD_COLOR_FMT_BGR24, bgr), from_bgr));
  ASSERT_OK(Image_ToGray(PackedRecord(TD_COLOR_FMT_RGB24, rgb), from_rgb));
  // Read as YUV, the same bytes have their gray in the first channel, so no weighting takes place.
  ASSERT_OK(Image_ToGray(PackedRecord(TD_COLOR_FMT_YUV24, bgr), from_yuv));
  EXPECT_EQ(Image_ToGray(PackedRecord(TD_COLOR_FMT_BGR24, bgr), TestPlane8(Size{3, 3})),
            Status::kInvalidArgument);
  TestPlane<Luv> luv(size);
  Image_BGRToLuv(bgr, luv);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // One level of difference is allowed for rounding. OpenCV's accessor takes the row before
      // the column.
      EXPECT_NEAR(from_bgr.At(x, y), gray_expected.at<uint8_t>(y, x), 1);
      EXPECT_EQ(from_rgb.At(x, y), from_bgr.At(x, y));
      EXPECT_EQ(from_yuv.At(x, y), bgr.At(x, y).channel[0]);
      const cv::Vec3f expected = luv_expected.at<cv::Vec3f>(y, x);
      // The chroma differs a little: the white point is rounded differently.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(luv.At(x, y)[c], expected[c], c == 0 ? 0.01 : 0.25);
    }
  }
}

TEST(ColorOps, ResizeEveryYuvLayoutToTheSameColours) {
  const Size size = {8, 6};
  // Y 100 with V 200 and U 128: reddish.
  const Pixel3 expected = {{100, 50, 199}};
  TestImage nv21(TD_COLOR_FMT_NV21, size), nv12(TD_COLOR_FMT_NV12, size),
      yv12(TD_COLOR_FMT_YV12, size);
  for (TestImage* image : {&nv21, &nv12, &yv12}) FillPlane(LumaOf(*image), 100);
  // NV21 stores V first and NV12 stores U first, so the two pairs are reversed to describe one
  // colour. In YV12 the V plane precedes the U plane.
  FillPlane(ChromaOf(nv21), ChromaPair{200, 128});
  FillPlane(ChromaOf(nv12), ChromaPair{128, 200});
  FillPlane(PlaneBytes(yv12, 1), 200);
  FillPlane(PlaneBytes(yv12, 2), 128);
  auto yuv24 = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{100, 128, 200}}; });
  for (const ImageDescriptor& src :
       {ImageDescriptor(nv21), ImageDescriptor(nv12), ImageDescriptor(yv12),
        PackedRecord(TD_COLOR_FMT_YUV24, yuv24)}) {
    // A uniform picture keeps its colour under interpolation, so one expected pixel serves both
    // scales. Checking the last pixel also covers the far edge.
    for (float scale : {1.0f, 0.5f}) {
      const Size out_size = {static_cast<int>(size.width * scale),
                             static_cast<int>(size.height * scale)};
      TestPlane<Pixel3> out(out_size);
      ASSERT_OK(Image_ResizeToBGR(kProcessHeap, scale, scale, src,
                                  PackedRecord(TD_COLOR_FMT_BGR24, out)));
      EXPECT_EQ(out.At(out_size.width - 1, out_size.height - 1), expected) << src.format;
    }
  }
  // At scale 1 the output would have to be 8x6, so a 3x3 plane is refused.
  TestPlane<Pixel3> wrong(Size{3, 3});
  EXPECT_EQ(Image_ResizeToBGR(kProcessHeap, 1, 1, nv21, PackedRecord(TD_COLOR_FMT_BGR24, wrong)),
            Status::kInvalidArgument);
}

TEST(ColorOps, ShiftsPixelsByTheirDistanceFromTheCentre) {
  const Size size = {9, 5};
  // Each pixel carries its own coordinates, so the result shows which source position it came
  // from.
  const auto source = TestPlane<Pixel3>::Of(size, [](int x, int y) {
    return Pixel3{{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0}};
  });
  auto same = TestPlane<Pixel3>::CopyOf(source);
  ASSERT_OK(Image_DistanceShift3(kProcessHeap, same, 0));
  EXPECT_TRUE(SamePlanes(AsBytes<const Pixel3>(same), AsBytes<const Pixel3>(source)));
  auto spread = TestPlane<Pixel3>::CopyOf(source);
  ASSERT_OK(Image_DistanceShift3(kProcessHeap, spread, 0.5f));
  EXPECT_EQ(spread.At(4, 2), source.At(4, 2));
  // The centre is (4, 2), and at strength 0.5 the corner (8, 4) reads (6, 3).
  EXPECT_EQ(spread.At(8, 4), source.At(6, 3));  // from halfway to the centre
  EXPECT_EQ(spread.At(0, 0), source.At(2, 1));
}

TEST(MapRefine, FillsHolesFromTheValidLevels) {
  const Size size = {64, 48};
  const auto guide = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return x < 32 ? Pixel3{{200, 90, 90}} : Pixel3{{40, 90, 160}};
  });
  const auto level = [](int x) { return x < 32 ? 100 : 60; };
  const auto holed = [&] {
    // Blocks of 4x4 pixels along diagonals become holes, on both sides of the guide's edge.
    return TestPlane8::Of(size,
                          [&](int x, int y) { return (x / 4 + y / 4) % 5 == 0 ? 250 : level(x); });
  };
  auto full = holed();
  ASSERT_OK(DepthMap_RefineFull(kProcessHeap, guide, full));
  auto half = holed();
  // The record wants a writable plane while the guide is const, so a copy is passed. It lives
  // until the call has returned.
  ASSERT_OK(DepthMap_RefineHalf(
      kProcessHeap, half, PackedRecord(TD_COLOR_FMT_BGR24, TestPlane<Pixel3>::CopyOf(guide))));
  for (int y = 4; y < size.height - 4; ++y) {
    for (int x = 4; x < size.width - 4; ++x) {
      // Columns next to the guide's edge are left out, because the two levels may mix there.
      if (std::abs(x - 32) < 4) continue;
      ASSERT_NEAR(full.At(x, y), level(x), 4) << x << "," << y;
      // For levels 100 and 60 this form must give about 155 and 195.
      ASSERT_NEAR(half.At(x, y), 255 - level(x), 4) << x << "," << y;  // inverted
    }
  }
  // With 5 of 64 columns valid, too little is left to fill from, and the call must report that.
  auto mostly_holes = TestPlane8::Of(size, [](int x, int) { return x < 5 ? 100 : 250; });
  EXPECT_EQ(DepthMap_RefineFull(kProcessHeap, guide, mostly_holes), Status::kFailure);

  auto map = holed();
  const auto before = TestPlane8::CopyOf(map);
  // A last argument of 0 succeeds without changing the map, and 1 is refused.
  ASSERT_OK(DepthMap_RefineStub(kProcessHeap, guide, map, 0));
  EXPECT_TRUE(SamePlanes(map, before));
  EXPECT_EQ(DepthMap_RefineStub(kProcessHeap, guide, map, 1), Status::kUnsupportedFormat);
  EXPECT_EQ(DepthMap_RefineStub(kProcessHeap, TestPlane<Pixel3>(Size{3, 3}), map, 0),
            Status::kInvalidArgument);
}

TEST(MapRefine, BlendsWithNeighboursOfLikeGuide) {
  const Size size = {12, 12};
  const auto guide = TestPlane8::Of(size, [](int, int) { return 200; });
  const auto other = TestPlane8::Of(size, [](int x, int) { return x < 6 ? 0 : 100; });
  const auto other_guide = TestPlane8::Of(size, [](int x, int) { return x < 6 ? 10 : 200; });
  auto map = TestPlane8::Of(size, [](int, int) { return 50; });
  Map_GuidedBlend7(map, guide, other, other_guide);
  // At the edge the window holds 3 columns of each, but the right-hand ones match the guide.
  const float weighted = (4 * 100.0f) / (4 + 3.0f / 191);
  // A neighbour's weight is 1 / (1 + guide difference): 1 for 200 against 200, but 1/191 for 200
  // against 10. The weighted mean is thus about 99.6, and 0.8 * 50 + 0.2 * 99.6 rounds to 60.
  EXPECT_EQ(map.At(5, 6), std::lround(0.8f * 50 + 0.2f * weighted));
  auto flat = TestPlane8::Of(size, [](int, int) { return 50; });
  Map_GuidedBlend7(flat, guide, TestPlane8::Of(size, [](int, int) { return 0; }), other_guide);
  // With neighbours of 0 just the map's own share remains, 0.8 * 50 = 40, at a corner as well.
  EXPECT_EQ(flat.At(0, 0), 40);
}

TEST(MapRefine, ReportsAChangeOfSpreadOnlyOnceItHolds) {
  const Size size = {20, 10};
  const auto spread = [](int x, int y) { return x == 0 && y < 5 ? 250 : 50; };
  auto map = TestPlane8::Of(size, spread);
  EXPECT_TRUE(DepthMap_FocusSpreadHysteresis(map, {10, 5}));
  // The function keeps its state in the map's own first pixels, so a caller must hand it the same
  // buffer again for the count to go on.
  EXPECT_EQ(map.At(0, 0), 0xA1);
  for (int x = 0; x < size.width; ++x) map.At(x, 9) = 50;
  // The crop begins at row 1, because clearing row 0 would wipe the state and restart the count.
  FillPlane(map.Crop({0, 1, 20, 10}), 50);  // flat now; the state bytes stay
  // Nine flat calls in a row still report the old spread, and the tenth gives the change.
  for (int call = 1; call < 10; ++call) EXPECT_TRUE(DepthMap_FocusSpreadHysteresis(map, {10, 5}));
  EXPECT_FALSE(DepthMap_FocusSpreadHysteresis(map, {10, 5}));
}

TEST(ResizeMore, StepsInSixteenthsOfSixteenBits) {
  // The ramp is linear in both directions, so a sample at a whole position can be read straight
  // from the formula.
  const auto src = TestPlane8::Of({8, 4}, [](int x, int y) { return 10 * x + 50 * y; });
  TestPlane8 half(Size{4, 2}), copy(Size{8, 4}), odd(Size{2, 2});
  Resize_BilinearImageQ16(DescribeImage(TD_COLOR_FMT_GRAY, src),
                          DescribeImage(TD_COLOR_FMT_GRAY, half));
  // The step is 2 source pixels, so (3, 1) reads (6, 2).
  EXPECT_EQ(half.At(3, 1), 10 * 6 + 50 * 2);
  Resize_BilinearImageQ16(DescribeImage(TD_COLOR_FMT_GRAY, src),
                          DescribeImage(TD_COLOR_FMT_GRAY, copy));
  EXPECT_TRUE(SamePlanes(copy, src));
  const auto three = TestPlane8::Of({3, 3}, [](int x, int y) { return 11 * x + 3 * y; });
  Resize_BilinearImageQ16(DescribeImage(TD_COLOR_FMT_GRAY, three),
                          DescribeImage(TD_COLOR_FMT_GRAY, odd));
  // This gives 16 + 4 = 20, where exact arithmetic would give 21.
  EXPECT_EQ(odd.At(1, 1), (11 + 22) / 2 + (3 + 6) / 2);  // at 1.5, 1.5; each step truncated

  // A YUYV source gives three bytes a pixel.
  const auto yuyv = TestPlane8::Of({8, 2}, [](int x, int) {
    // The bytes run Y, U, Y, V. Adding x / 4 makes the second pair 51, 129, 61, 201, so it can be
    // told from the first.
    return std::array{50, 128, 60, 200}[x % 4] + x / 4;
  });
  const ImageDescriptor yuyv_record = {
      TD_COLOR_FMT_YUYV, 4, 2, {yuyv.data}, {static_cast<int32_t>(yuyv.stride)}};
  // Two pixels of three bytes need six bytes of width, although the record below counts pixels.
  TestPlane8 out(Size{6, 1});
  const ImageDescriptor out_record = {
      TD_COLOR_FMT_YUYV, 2, 1, {out.data}, {static_cast<int32_t>(out.stride)}};
  Resize_BilinearImageQ16(yuyv_record, out_record);
  EXPECT_EQ(out.At(3, 0), 51);  // source pixel 2, of the second pair
  EXPECT_EQ(out.At(4, 0), 129);
  EXPECT_EQ(out.At(5, 0), 201);
}

TEST(ResizeMore, RescalesInPlace) {
  auto unit = TestPlane8::Noise({5, 4}, 3);
  const auto before = TestPlane8::CopyOf(unit);
  Image_RescaleInPlace(unit, 1, 1, 1);
  for (int y = 0; y < 4; ++y) {
    // Even at scale 1 the last column and row come out as 0, while the rest is copied.
    for (int x = 0; x < 5; ++x) EXPECT_EQ(unit.At(x, y), x == 4 || y == 3 ? 0 : before.At(x, y));
  }
  auto row = TestPlane8::Of({12, 2}, [](int x, int) { return 10 * (x / 2); });  // two bytes a pixel
  // The scale is the step in source pixels: 0.5 enlarges, so pixel 1 lies halfway between 0 and 10
  // and gives 5. A scale of 2, used further down, shrinks.
  Image_RescaleInPlace(row, 2, 0.5f, 1);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(row.At(2 * i, 0), i == 5 ? 0 : 5 * i) << i;
  }
  auto shrink = TestPlane8::Of({6, 2}, [](int x, int) { return 10 * x; });
  Image_RescaleInPlace(shrink, 1, 2, 1);
  EXPECT_EQ(shrink.At(1, 0), 20);
  EXPECT_EQ(shrink.At(2, 0), 40);
  EXPECT_EQ(shrink.At(3, 0), 0);  // its source is the last pixel
}

TEST(ResizeMore, ConvertsToBgrOrGrayOnTheWay) {
  const Size size = {10, 6};
  auto bgr = TestPlane<Pixel3>::Of(size, [](int x, int y) {
    return Pixel3{{static_cast<uint8_t>(20 * x), static_cast<uint8_t>(30 * y), 77}};
  });
  // Colour output takes three bytes a pixel in a byte plane, gray output one. The last argument of
  // the call chooses between them.
  TestPlane8 same(Size{3 * size.width, size.height}), gray(size);
  ASSERT_OK(Resize_ToBgrOrGray(kProcessHeap, PackedRecord(TD_COLOR_FMT_BGR24, bgr), same, true));
  EXPECT_TRUE(SamePlanes(same, AsBytes<const Pixel3>(bgr)));
  ASSERT_OK(Resize_ToBgrOrGray(kProcessHeap, PackedRecord(TD_COLOR_FMT_BGR24, bgr), gray, false));
  // The weights add up to 128, hence the shift by 7: 520 + 2490 + 2464 = 5474, which gives 42.
  EXPECT_EQ(gray.At(2, 1), (13 * 40 + 83 * 30 + 32 * 77) >> 7);

  TestImage nv21(TD_COLOR_FMT_NV21, size);
  FillPlane(LumaOf(nv21), 100);
  FillPlane(ChromaOf(nv21), ChromaPair{200, 128});
  // These bytes describe the same colour as the NV21 image above, with Y 100, U 128 and V 200.
  const auto yuyv = TestPlane8::Of({2 * size.width, size.height}, [](int x, int) {
    return std::array{100, 128, 100, 200}[x % 4];
  });
  const ImageDescriptor yuyv_record = {
      TD_COLOR_FMT_YUYV, size.width, size.height, {yuyv.data}, {static_cast<int32_t>(yuyv.stride)}};
  for (const ImageDescriptor& src : {ImageDescriptor(nv21), yuyv_record}) {
    // The output is half the source each way, so the resizing is covered along with the
    // conversion.
    TestPlane8 colour(Size{3 * 5, 3}), luma(Size{5, 3});
    ASSERT_OK(Resize_ToBgrOrGray(kProcessHeap, src, colour, true));
    ASSERT_OK(Resize_ToBgrOrGray(kProcessHeap, src, luma, false));
    // U is neutral at 128, so blue equals Y. Green and red are 49 and 201 here, against 50 and 199
    // from Image_ResizeToBGR, so the two conversions cannot share expected values.
    EXPECT_EQ(colour.At(12, 2), 100) << src.format;
    EXPECT_EQ(colour.At(13, 2), 49) << src.format;
    EXPECT_EQ(colour.At(14, 2), 201) << src.format;
    // For YUV sources gray is the luma itself, without weighting.
    EXPECT_EQ(luma.At(4, 2), 100) << src.format;
  }
  EXPECT_EQ(Resize_ToBgrOrGray(kProcessHeap, TestImage(TD_COLOR_FMT_I420, size), gray, false),
            Status::kUnsupportedFormat);
}

}  // namespace
}  // namespace lumiset
