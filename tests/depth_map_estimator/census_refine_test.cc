// The census matcher's steps after the winner selection.

#include <vector>

#include "depth_map_estimator/census/guided_smooth.h"
#include "depth_map_estimator/census/map_tools.h"
#include "depth_map_estimator/census/region_cleanup.h"
#include "imagelib/image.h"
#include "support/checks.h"
#include "support/images.h"
#include "support/scene.h"

namespace lumiset {
namespace {

TestPlane8 Uniform(Size size, uint8_t value) {
  return TestPlane8::Of(size, [&](int, int) { return value; });
}

void Cleanup(ConstPlane8 intensity, Plane8 map, ConstPlane8 confidence, int levels) {
  ASSERT_OK(DisparityMap_RegionCleanup(kProcessHeap, intensity, map, confidence, levels));
}

TEST(RegionCleanup, KeepsALoneRegionAndMendsStrayPixels) {
  const Size size = {30, 20};
  const TestPlane8 texture = TestPlane8::Noise(size, 2);
  const TestPlane8 confident = Uniform(size, 200);
  // One level, even one at the end of the range, has no neighbour to take from.
  TestPlane8 map = Uniform(size, 1);
  Cleanup(texture, map, confident, 40);
  EXPECT_EQ(MeanIn(map, Rect::Of(size)), 1);

  // A stray pixel takes the level around it.
  map = Uniform(size, 20);
  map.At(10, 10) = 23;
  Cleanup(texture, map, confident, 40);
  EXPECT_EQ(map.At(10, 10), 20);
}

TEST(RegionCleanup, DistrustsLevelsNearTheEndsOfTheRange) {
  // Two halves of 300 pixels each; with 40 levels, 0 to 7 and 33 to 39 are distrusted.
  const Size size = {30, 20};
  const TestPlane8 texture = TestPlane8::Noise(size, 3);
  for (auto [level_in_case, mended] : {std::tuple{7, true}, {8, false}, {32, false}, {33, true}}) {
    const int level = level_in_case;  // a plain name, for the lambda
    TestPlane8 map = TestPlane8::Of(size, [&](int x, int) { return x < 15 ? level : 20; });
    Cleanup(texture, map, Uniform(size, 100), 40);
    EXPECT_EQ(map.At(0, 0), mended ? 20 : level) << level;
  }
}

TEST(RegionCleanup, DistrustsSmallRegionsByTheirShapeTextureAndNeighbours) {
  // Halves at levels 15 and 25 of 40 around an island at 20, on a grid of 1600 pixels: small is
  // below 16 pixels, tiny below 4.
  const Size size = {40, 40};
  const std::vector<Point> square = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                     {2, 1}, {0, 2}, {1, 2}, {2, 2}};
  const std::vector<Point> plus = {{1, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 2}};
  const std::vector<Point> three = {{0, 0}, {1, 0}, {1, 1}};
  const std::vector<Point> four = {{0, 0}, {1, 0}, {1, 1}, {1, 2}};
  const auto line = [](int length) {
    std::vector<Point> pixels;
    for (int x = 0; x < length; ++x) pixels.push_back({x, 0});
    return pixels;
  };
  const std::vector<uint8_t> flat = {100}, textured = {0, 255};
  // Over nine pixels, sum of squares / 10 - (sum / 10)^2 is 1999 and 2000.
  const std::vector<uint8_t> varied_1999 = {106, 106, 106, 11, 11, 11, 11, 11, 11};
  const std::vector<uint8_t> varied_2000 = {12, 12, 12, 12, 12, 12, 107, 107, 107};
  struct Case {
    std::vector<Point> pixels;
    bool on_seam;  // touching both halves, else inside the left one
    std::vector<uint8_t> intensities;
    bool mended;
  };
  const Case cases[] = {
      {square, true, flat, true},          // small, compact and untextured
      {square, true, textured, false},     //
      {square, true, varied_1999, true},   //
      {square, true, varied_2000, false},  //
      {plus, true, flat, false},           // not compact
      {three, true, textured, true},       // tiny
      {four, true, textured, false},       //
      {line(15), false, textured, true},   // small, with a single neighbour
      {line(16), false, textured, false},  //
  };
  for (const Case& island : cases) {
    SCOPED_TRACE(testing::Message() << island.pixels.size() << " " << island.on_seam << " "
                                    << int(island.intensities[0]));
    TestPlane8 map = TestPlane8::Of(size, [](int x, int) { return x < 20 ? 15 : 25; });
    TestPlane8 intensity = TestPlane8::Noise(size, 6);
    const Point origin = island.on_seam ? Point{19, 10} : Point{3, 10};
    for (size_t i = 0; i < island.pixels.size(); ++i) {
      const Point p = {origin.x + island.pixels[i].x, origin.y + island.pixels[i].y};
      map.At(p.x, p.y) = 20;
      intensity.At(p.x, p.y) = island.intensities[i % island.intensities.size()];
    }
    Cleanup(intensity, map, Uniform(size, 100), 40);
    const Point first = {origin.x + island.pixels[0].x, origin.y + island.pixels[0].y};
    EXPECT_EQ(map.At(first.x, first.y) != 20, island.mended);
  }
}

TEST(RegionCleanup, TakesANeighbourOnlyWhenItOutweighsThoseBefore) {
  // A stray pixel at the seam of two regions; their confidences decide, in label order.
  const Size size = {40, 20};
  const TestPlane8 texture = TestPlane8::Noise(size, 4);
  for (bool heavier_first : {false, true}) {
    TestPlane8 map = TestPlane8::Of(size, [](int x, int) { return x < 20 ? 10 : 32; });
    map.At(20, 10) = 25;
    // Sums of 400 and 100 over the halves: weights 20 and 10. The left half is met first.
    TestPlane8 confidence = Uniform(size, 0);
    confidence.At(heavier_first ? 30 : 3, 3) = 100;
    confidence.At(heavier_first ? 3 : 30, 3) = 200;
    confidence.At(heavier_first ? 4 : 31, 3) = 200;
    Cleanup(texture, map, confidence, 40);
    // The weighted level, 24.67, is cut to 24.
    const int left = 10, right = 32;
    const int expected = heavier_first ? left : (10 * left + 20 * right) / 30;
    EXPECT_EQ(map.At(20, 10), expected) << heavier_first;
  }
}

TEST(RegionCleanup, LeavesTheMapWithoutMemory) {
  const TestPlane8 texture = TestPlane8::Noise({10, 10}, 5);
  TestPlane8 map = TestPlane8::Noise({10, 10}, 6);
  const TestPlane8 before = TestPlane8::CopyOf(map);
  ExpectSurvivesOutOfMemory([&] {
    CopyPlane<uint8_t>(before, map);
    const Status status = DisparityMap_RegionCleanup(kProcessHeap, texture, map, texture, 40);
    if (status != Status::kOk) {
      EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(map, before)));
    }
    return status;
  });
  EXPECT_FALSE((SamePlanes<uint8_t, uint8_t>(map, before)));
}

TEST(RegionCleanup, LeavesAMapOfTooManyRegions) {
  // A checkerboard of 20736 one-pixel regions.
  const Size size = {144, 144};
  const auto checks = TestPlane8::Of(size, [](int x, int y) { return 10 + (x + y) % 2; });
  TestPlane8 map = TestPlane8::CopyOf(checks);
  Cleanup(checks, map, Uniform(size, 200), 40);
  EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(map, checks)));
  TestPlane8 fewer = TestPlane8::CopyOf(checks);
  const Rect part = {0, 0, 100, 100};
  for (int y = 100; y < size.height; ++y) std::fill_n(fewer.Row(y), size.width, 10);
  for (int y = 0; y < 100; ++y) std::fill_n(fewer.Row(y) + 100, size.width - 100, 10);
  Cleanup(checks, fewer, Uniform(size, 200), 40);
  EXPECT_NE(MeanIn(fewer, part), MeanIn(checks, part));
}

TEST(TemporalBlend, PullsTowardTheHistoryByTheWeight) {
  const Size size = {12, 9};
  const auto color = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{80, 90, 100}}; });
  const TestPlane8 history_map = Uniform(size, 150);
  for (auto [weight, expected] : {std::pair{1.0f, 100}, {0.2f, 140}, {0.0f, 150}}) {
    TestPlane8 map = Uniform(size, 100);
    DisparityMap_TemporalBlend(0, 0, weight, map, color, {history_map, color});
    EXPECT_EQ(map.At(5, 5), expected) << weight;
  }
}

TEST(TemporalBlend, LooksWhereThePixelWasAndPrefersLikeColours) {
  const Size size = {20, 10};
  const auto color = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{50, 50, 50}}; });
  // The history has a step at x = 10; the picture has since moved 3.7 pixels right.
  const TestPlane8 history_map = TestPlane8::Of(size, [](int x, int) { return x < 10 ? 0 : 200; });
  TestPlane8 map = Uniform(size, 0);
  DisparityMap_TemporalBlend(3.7f, -0.9f, 0, map, color, {history_map, color});
  EXPECT_EQ(map.At(11, 5), 0);   // was at 8, between 7 and 9
  EXPECT_EQ(map.At(12, 5), 67);  // 8 to 10: a third of the way
  EXPECT_EQ(map.At(13, 5), 133);
  EXPECT_EQ(map.At(14, 5), 200);
  EXPECT_EQ(map.At(1, 5), 0);  // nothing inside the grid to take from

  // Likewise down the columns: a step at y = 5, and a move of 2.7 pixels down.
  const TestPlane8 history_rows = TestPlane8::Of(size, [](int, int y) { return y < 5 ? 0 : 200; });
  map = Uniform(size, 0);
  DisparityMap_TemporalBlend(-0.9f, 2.7f, 0, map, color, {history_rows, color});
  EXPECT_EQ(map.At(4, 5), 0);  // was at 3, between 2 and 4
  EXPECT_EQ(map.At(4, 6), 67);
  EXPECT_EQ(map.At(4, 7), 133);
  EXPECT_EQ(map.At(4, 8), 200);

  // A history colour far from the pixel's counts for little.
  auto history_color = TestPlane<Pixel3>::CopyOf(color);
  for (int y : history_color.Rows()) history_color.At(10, y) = {{250, 250, 250}};
  map = Uniform(size, 0);
  DisparityMap_TemporalBlend(0, 0, 0, map, color, {history_map, history_color});
  EXPECT_EQ(map.At(9, 5), 2);
}

TEST(SlopeMask, ClearsWhereTheLevelClimbsAlongTheColumns) {
  const Size size = {3, 12};
  const auto map = TestPlane8::Of(size, [](int x, int y) { return x == 0 ? 4 * y : y; });
  for (int rotation : {0, 1}) {
    TestPlane8 mask = Uniform(size, 255);
    DisparityMap_SlopeMask(map, mask, 4, rotation);
    EXPECT_EQ(mask.At(0, 0), rotation == 1 ? 0 : 255);
    EXPECT_EQ(mask.At(1, 0), 255);
    EXPECT_EQ(mask.At(0, 11), 255);  // nothing below
  }
}

ImageDescriptor ColorGuide(TestPlane<Pixel3>& pixels) {
  ImageDescriptor guide = DescribeImage(TD_COLOR_FMT_GRAY, AsBytes<Pixel3>(pixels));
  guide.format = TD_COLOR_FMT_BGR24;
  guide.width = pixels.width;
  return guide;
}

TEST(GuidedSmooth, WeightsAndReciprocalsFollowTheirFormulas) {
  const auto& weights = GuidedSmooth_WeightTable();
  EXPECT_EQ(weights[0], 4096);
  EXPECT_EQ(weights[1], 3768);
  EXPECT_EQ(weights[4], 2934);
  EXPECT_GT(weights[99], 0);
  EXPECT_EQ(weights[100], 0);
  const auto& reciprocals = GuidedSmooth_ReciprocalTable();
  EXPECT_EQ(reciprocals[0], 65536u);
  EXPECT_EQ(reciprocals[8192], (1u << 24) / 8448);
}

TEST(GuidedSmooth, KeepsAFlatMapAndStopsAtColourEdges) {
  const Size size = {48, 16};
  auto pixels = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return Pixel3{{uint8_t(x < 40 ? 20 : 220), 60, 60}};
  });
  const ImageDescriptor guide = ColorGuide(pixels);
  TestPlane8 gray_pixels = TestPlane8::Of(size, [](int x, int) { return x < 40 ? 20 : 220; });
  const ImageDescriptor gray = DescribeImage(TD_COLOR_FMT_GRAY, gray_pixels);
  for (const ImageDescriptor* form : {&guide, &gray}) {
    TestPlane8 flat = Uniform(size, 93);
    ASSERT_OK(GuidedSmooth_Map(kProcessHeap, *form, flat));
    EXPECT_EQ(MeanIn(flat, Rect::Of(size)), 93);

    // Levels on either side of the colour edge do not mix.
    TestPlane8 map = TestPlane8::Of(size, [](int x, int) { return x < 40 ? 50 : 150; });
    ASSERT_OK(GuidedSmooth_Map(kProcessHeap, *form, map));
    EXPECT_EQ(map.At(38, 8), 50);
    EXPECT_EQ(map.At(41, 8), 150);
  }
}

TEST(GuidedSmooth, ColourFormBlendsTheRowAboveOnItsFourfoldScale) {
  const Size size = {40, 8};
  auto pixels = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{7, 7, 7}}; });
  TestPlane8 map = TestPlane8::Of(size, [](int, int y) { return y == 3 ? 100 : 10; });
  ASSERT_OK(GuidedSmooth_Color(kProcessHeap, ColorGuide(pixels), map));
  // Row 3 forward: (1536 * 400 + 4096 * 40 + 4096 * 40) / 9728, then the backward pass.
  const int forward = (1536 * 400 + 2 * 4096 * 40) / 9728;
  EXPECT_LT(map.At(35, 3), forward / 4 + 1);
  EXPECT_LT(map.At(35, 3), 100);
  EXPECT_GT(map.At(35, 3), 10);
  // The first three rows are left to the backward pass, and the last four columns to the forward.
  EXPECT_EQ(map.At(39, 2), 10);
  EXPECT_LT(map.At(39, 3), 100);
}

// The two forms written out pass by pass: `bytes(x, y, c)` is byte c of guide pixel (x, y).
template <typename Bytes>
int GuideDistance(const Bytes& bytes, int x0, int y0, int x1, int y1) {
  int sum = 0;
  for (int c = 0; c < 3; ++c) sum += std::abs(bytes(x0, y0, c) - bytes(x1, y1, c));
  return sum;
}

template <typename Bytes>
TestPlane8 ReferenceColourSmooth(const Bytes& bytes, ConstPlane8 map) {
  const int w = map.width, h = map.height;
  const auto weight = [&](int x0, int y0, int x1, int y1) {
    return int{GuidedSmooth_WeightTable()[GuideDistance(bytes, x0, y0, x1, y1)]};
  };
  std::vector<int> m(w * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) m[y * w + x] = 4 * map.At(x, y);
  }
  for (int y = 3; y < h; ++y) {
    for (int x = 32; x < w; ++x) {
      const int wv = weight(x, y - 1, x, y), wd = weight(x - 1, y - 1, x, y);
      m[y * w + x] = (1536 * m[y * w + x] + wv * m[(y - 1) * w + x] + wd * m[(y - 1) * w + x - 1]) /
                     (1536 + wv + wd);
    }
  }
  for (int y = h - 5; y >= 0; --y) {
    for (int x = w - 5; x >= 0; --x) {
      const int wv = weight(x, y, x, y + 1), wd = weight(x, y, x + 1, y + 1);
      m[y * w + x] = (1536 * m[y * w + x] + wv * m[(y + 1) * w + x] + wd * m[(y + 1) * w + x + 1]) /
                     (1536 + wv + wd);
    }
  }
  return TestPlane8::Of(map.size(), [&](int x, int y) { return m[y * w + x] >> 2; });
}

template <typename Bytes>
TestPlane8 ReferenceGraySmooth(const Bytes& bytes, ConstPlane8 map) {
  const int w = map.width, h = map.height;
  const auto across = [&](int x, int y) {
    return x + 1 < w ? int{GuidedSmooth_WeightTable()[GuideDistance(bytes, x, y, x + 1, y)]} : 1;
  };
  const auto down = [&](int x, int y) {
    return y + 1 < h ? int{GuidedSmooth_WeightTable()[GuideDistance(bytes, x, y, x, y + 1)]} : 1;
  };
  TestPlane8 out = TestPlane8::CopyOf(map);
  // Each neighbour by its offset and the weight of the step to it.
  const auto update = [&](int x, int y, int dx, int wx, int dy, int wy) {
    out.At(x, y) =
        (1536 * out.At(x, y) + wx * out.At(x + dx, y) + wy * out.At(x, y + dy)) / (1536 + wx + wy);
  };
  for (int y = 3; y < h; ++y) {
    for (int x = 32; x < w; ++x) update(x, y, -1, across(x - 1, y), -1, down(x, y - 1));
  }
  for (int y = h - 5; y >= 0; --y) {
    for (int x = w - 5; x >= 0; --x) update(x, y, 1, across(x, y), 1, down(x, y));
  }
  for (int y = 3; y < h; ++y) {
    for (int x = w - 5; x >= 0; --x) update(x, y, 1, across(x, y), -1, down(x, y - 1));
  }
  for (int y = h - 5; y >= 0; --y) {
    for (int x = 32; x < w; ++x) update(x, y, -1, across(x - 1, y), 1, down(x, y));
  }
  return out;
}

TEST(GuidedSmooth, BothFormsFollowTheirPassesOverEveryPixel) {
  for (Size size : {Size{45, 10}, Size{64, 16}, Size{33, 5}}) {
    SCOPED_TRACE(testing::PrintToString(size));
    // Guides of small differences, so that most weights are neither full nor 0.
    const TestPlane8 noise = TestPlane8::Noise({3 * size.width, size.height}, 12);
    auto pixels = TestPlane<Pixel3>::Of(size, [&](int x, int y) {
      return Pixel3{{uint8_t(100 + noise.At(3 * x, y) % 8),
                     uint8_t(90 + noise.At(3 * x + 1, y) % 8),
                     uint8_t(80 + noise.At(3 * x + 2, y) % 8)}};
    });
    auto gray_pixels = TestPlane8::Of(size, [&](int x, int y) { return 100 + noise.At(x, y) % 8; });
    const TestPlane8 map = TestPlane8::Noise(size, 13);

    TestPlane8 colour_map = TestPlane8::CopyOf(map);
    ASSERT_OK(GuidedSmooth_Color(kProcessHeap, ColorGuide(pixels), colour_map));
    const TestPlane8 colour_expected =
        ReferenceColourSmooth([&](int x, int y, int c) { return pixels.At(x, y).channel[c]; }, map);
    EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(colour_map, colour_expected)));

    // A gray guide's pixel is three bytes of its row; beyond the row its last byte repeats.
    TestPlane8 gray_map = TestPlane8::CopyOf(map);
    ASSERT_OK(
        GuidedSmooth_Gray(kProcessHeap, DescribeImage(TD_COLOR_FMT_GRAY, gray_pixels), gray_map));
    const TestPlane8 gray_expected = ReferenceGraySmooth(
        [&](int x, int y, int c) { return gray_pixels.At(std::min(x + c, size.width - 1), y); },
        map);
    EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(gray_map, gray_expected)));
  }
}

TEST(GuidedSmooth, IntegerFormsAgreeAndFullWeightNeedsNoNeighbour) {
  const Size size = {44, 12};
  TestPlane8 guide_pixels = TestPlane8::Noise(size, 8);
  const ImageDescriptor guide = DescribeImage(TD_COLOR_FMT_GRAY, guide_pixels);
  TestPlane8 map8 = TestPlane8::Noise(size, 9);
  auto map32 = TestPlane<int32_t>::Of(size, [&](int x, int y) { return map8.At(x, y); });
  ASSERT_OK(GuidedSmooth_Gray(kProcessHeap, guide, map8));
  ASSERT_OK(GuidedSmooth_Int32(kProcessHeap, guide, map32));
  for (int y : map8.Rows()) {
    for (int x = 0; x < size.width; ++x) ASSERT_EQ(map32.At(x, y), map8.At(x, y)) << x << "," << y;
  }

  // A guide of sharp steps everywhere gives every neighbour weight 0: each pixel keeps its level.
  auto stripes = TestPlane8::Of(size, [](int x, int y) { return (x + y) % 2 * 255; });
  const ImageDescriptor sharp = DescribeImage(TD_COLOR_FMT_GRAY, stripes);
  auto levels = TestPlane<int32_t>::Of(size, [](int x, int y) { return 1000 + x * y; });
  ASSERT_OK(GuidedSmooth_Int32Recip(kProcessHeap, sharp, levels));
  EXPECT_EQ(levels.At(35, 6), 1000 + 35 * 6);
}

TEST(GuidedSmooth, LeavesTheMapWithoutMemory) {
  auto pixels = TestPlane<Pixel3>::Of({40, 8}, [](int x, int) {
    return Pixel3{{uint8_t(x), 0, 0}};
  });
  TestPlane8 map = TestPlane8::Noise({40, 8}, 1);
  const TestPlane8 before = TestPlane8::CopyOf(map);
  ExpectSurvivesOutOfMemory([&] {
    CopyPlane<uint8_t>(before, map);
    return GuidedSmooth_Color(kProcessHeap, ColorGuide(pixels), map);
  });
  YorvatTest_FailAllocation(2);
  CopyPlane<uint8_t>(before, map);
  EXPECT_EQ(GuidedSmooth_Color(kProcessHeap, ColorGuide(pixels), map), Status::kOutOfMemory);
  YorvatTest_FailAllocation(0);
  EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(map, before)));
}

TEST(HistogramRemap, SpreadsLevelsWithoutWideSteps) {
  TestPlane8 plane = TestPlane8::Of({64, 4}, [](int x, int) { return x < 32 ? 10 : 200; });
  Histogram_RemapLimited(plane, 0, 255);
  // Half the pixels at 10 would make it 127, but it may rise only 2 above level 9's 0; 200 would
  // be the top, but rises only 2 a level from 127 at 199.
  EXPECT_EQ(plane.At(0, 0), 2);
  EXPECT_EQ(plane.At(63, 0), 129);
  TestPlane8 ramp = TestPlane8::Of({256, 1}, [](int x, int) { return x; });
  Histogram_RemapLimited(ramp, 0, 255);
  EXPECT_EQ(ramp.At(100, 0), 255 * 101 / 256);
}

TEST(BinomialBlur, BlursTheInsideOnly) {
  TestPlane8 image =
      TestPlane8::Of({5 * 3, 5}, [](int x, int y) { return x == 7 && y == 2 ? 160 : 0; });
  ASSERT_OK(Blur_Binomial3x3(kProcessHeap, image, 3));
  EXPECT_EQ(image.At(7, 2), 40);  // 4/16 of the centre
  EXPECT_EQ(image.At(4, 2), 20);  // a pixel to the left: 2/16
  EXPECT_EQ(image.At(4, 1), 10);
  EXPECT_EQ(image.At(5, 2), 0);  // another channel
  TestPlane8 edge = TestPlane8::Of({4, 3}, [](int x, int) { return x * 60; });
  ASSERT_OK(Blur_Binomial3x3(kProcessHeap, edge, 1));
  EXPECT_EQ(edge.At(0, 1), 0);
  EXPECT_EQ(edge.At(3, 1), 180);
  EXPECT_EQ(edge.At(1, 1), 60);
}

}  // namespace
}  // namespace lumiset
