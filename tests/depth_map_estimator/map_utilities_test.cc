// The small map utilities that no flow of the library calls yet.

#include "depth_map_estimator/image_process/hole_fill.h"
#include "depth_map_estimator/image_process/otsu_threshold.h"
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

}  // namespace
}  // namespace lumiset
