// The small map utilities that no flow of the library calls yet.

#include "depth_map_estimator/image_process/box_mean.h"
#include "depth_map_estimator/image_process/color_guided_filter.h"
#include "depth_map_estimator/image_process/hole_fill.h"
#include "depth_map_estimator/image_process/otsu_threshold.h"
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
  const auto plane = TestPlane8::Of({3, 2}, [](int x, int) { return x; });
  const auto shares = Histogram_Normalized(plane);
  EXPECT_DOUBLE_EQ(shares[2], 1.0 / 3);
  EXPECT_DOUBLE_EQ(shares[3], 0);
}

constexpr int kThreshold = 240;
constexpr uint8_t kHoleValue = 250;

struct Filled {
  TestPlane8 map;
  TestPlane8 mask;
};

Filled FillHoles(TestPlane8 map) {
  Filled filled = {std::move(map), TestPlane8(filled.map.size())};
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
  column[1] = 11;
  column[9] = 20;
  run(10, 60, kHoleValue);  // 50 rows
  column[60] = 30;
  column[61] = 40;
  run(62, 113, kHoleValue);  // 51 rows
  run(113, 119, 50);
  const Filled filled =
      FillHoles(TestPlane8::Of({3, 120}, [&](int x, int y) { return x == 1 ? column[y] : 5; }));
  const ConstPlane8 map = filled.map;
  EXPECT_EQ(map.At(1, 0), 11);  // the top gap
  for (int y = 10; y < 60; ++y) EXPECT_EQ(map.At(1, y), 30) << y;
  for (int y = 62; y < 113; ++y) EXPECT_EQ(map.At(1, y), kHoleValue) << y;
  EXPECT_EQ(map.At(1, 119), 50);  // the bottom gap
  EXPECT_EQ(filled.mask.At(1, 30), 255);
  EXPECT_EQ(filled.mask.At(1, 61), 0);
}

TEST(HoleFill, BridgesShortRunsOfARow) {
  const auto hole_between = [](int first, int end) {
    return TestPlane8::Of({70, 5}, [=](int x, int y) -> uint8_t {
      if (y != 2) return kHoleValue;
      if (x == first - 1) return 20;
      if (x == end) return 30;
      return x >= first && x < end ? kHoleValue : 60;
    });
  };
  const Filled bridged = FillHoles(hole_between(5, 55));
  for (int x = 5; x < 55; ++x) EXPECT_EQ(bridged.map.At(x, 2), 30) << x;
  const Filled too_long = FillHoles(hole_between(5, 56));
  for (int x = 5; x < 56; ++x) EXPECT_EQ(too_long.map.At(x, 2), kHoleValue) << x;
  // The border becomes a hole, which only the edge gaps fill: the row pass cannot bridge a run
  // that starts at the first column.
  EXPECT_EQ(bridged.map.At(10, 0), 255);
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
      sum += src.At(std::clamp(x + dx, 0, src.width - 1), std::clamp(y + dy, 0, src.height - 1));
    }
  }
  return sum;
}

template <typename T>
TestPlane<T> WidenedNoise(Size size, uint32_t seed) {
  const auto bytes = TestPlane8::Noise(size, seed);
  return TestPlane<T>::Of(size, [&](int x, int y) { return bytes.At(x, y) / T{7}; });
}

TEST(BoxMean, AgreesWithTheDefinitionInEachPrecision) {
  for (Size size : kAwkwardSizes) {
    for (int radius : {0, 1, 2, 7}) {
      SCOPED_TRACE(testing::Message() << size.width << "x" << size.height << " r" << radius);
      const double area = (2 * radius + 1) * (2 * radius + 1);
      const bool fits_f32 = radius < std::min(size.width, size.height);
      const bool fits = 2 * radius + 1 < std::min(size.width, size.height);

      const auto f32 = WidenedNoise<float>(size, radius);
      auto f32_mean = TestPlane<float>(size);
      ASSERT_EQ(BoxMean_F32(kProcessHeap, f32, f32_mean, radius) == Status::kOk, fits_f32);
      auto f64 = WidenedNoise<double>(size, radius + 1);
      const auto f64_source = TestPlane<double>::CopyOf(f64);
      ASSERT_EQ(BoxMean_F64(kProcessHeap, f64, f64, radius) == Status::kOk, fits);
      const auto u8_source = TestPlane8::Noise(size, radius + 2);
      auto u8 = TestPlane8::CopyOf(u8_source);
      ASSERT_EQ(BoxMean_U8InPlace(kProcessHeap, u8, radius) == Status::kOk, fits);
      const int reciprocal = 65536 / static_cast<int>(area);
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
          if (fits_f32) {
            EXPECT_NEAR(f32_mean.At(x, y), NaiveBoxSum<float>(f32, x, y, radius) / area, 1e-4);
          }
          if (!fits) {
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
  auto step = TestPlane<double>::Of(size, [&](int x, int) { return x < 20 ? 0.2 : 0.8; });
  ASSERT_OK(ColorGuidedFilter_F64(kProcessHeap, guide, 3, step, 1e-4));
  for (int x : {18, 19, 20, 21}) EXPECT_NEAR(step.At(x, 12), x < 20 ? 0.2 : 0.8, 0.02) << x;

  // A flat guide explains nothing: the output is the box mean of the box mean.
  const auto flat = TestPlane<Pixel3>::Of(size, [](int, int) { return Pixel3{{9, 9, 9}}; });
  const auto input =
      TestPlane<double>::Of(size, [&](int x, int y) { return (x * 7 + y * 3) % 11 / 10.0; });
  auto filtered = TestPlane<double>::CopyOf(input);
  ASSERT_OK(ColorGuidedFilter_F64(kProcessHeap, flat, 2, filtered, 1e-4));
  auto twice = TestPlane<double>::CopyOf(input);
  ASSERT_OK(BoxMean_F64(kProcessHeap, twice, twice, 2));
  ASSERT_OK(BoxMean_F64(kProcessHeap, twice, twice, 2));
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) EXPECT_NEAR(filtered.At(x, y), twice.At(x, y), 1e-6);
  }
  auto tiny = TestPlane<double>(Size{5, 5});
  EXPECT_EQ(ColorGuidedFilter_F64(kProcessHeap, TestPlane<Pixel3>(Size{5, 5}), 2, tiny, 1e-4),
            Status::kInvalidArgument);
}

// The statistics of a guide's windows, as the weighted median expects them.
struct GuideStatistics {
  std::array<TestPlane<float>, 6> covariance;
  std::array<TestPlane<float>, 3> channels;
  std::array<TestPlane<float>, 3> means;

  GuideStatistics(Plane<const Pixel3> guide, int radius) {
    const Size size = guide.size();
    for (int c = 0; c < 3; ++c) {
      channels[c] = TestPlane<float>::Of(
          size, [&](int x, int y) { return guide.At(x, y).channel[c] / 255.0f; });
      means[c] = TestPlane<float>(size);
      EXPECT_OK(BoxMean_F32(kProcessHeap, channels[c], means[c], radius));
    }
    const int pairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}};
    for (int e = 0; e < 6; ++e) {
      const auto [a, b] = pairs[e];
      auto product = TestPlane<float>::Of(
          size, [&](int x, int y) { return channels[a].At(x, y) * channels[b].At(x, y); });
      covariance[e] = TestPlane<float>(size);
      EXPECT_OK(BoxMean_F32(kProcessHeap, product, covariance[e], radius));
      for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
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
  constexpr uint8_t kUnset = 77;
  // A stripe two pixels wide, of another colour and label than the rest.
  const auto in_stripe = [](int x) { return x == 20 || x == 21; };
  const auto guide = TestPlane<Pixel3>::Of(kSize, [&](int x, int y) {
    return in_stripe(x) ? Pixel3{{220, 30, 60}} : Pixel3{{40, static_cast<uint8_t>(90 + y), 150}};
  });
  const GuideStatistics statistics(guide, kRadius);
  const auto labels = TestPlane8::Of(kSize, [&](int x, int) { return in_stripe(x) ? 100 : 20; });
  const PoolOwner four(ParallelEngine_Create(kProcessHeap, 4));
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

}  // namespace
}  // namespace lumiset
