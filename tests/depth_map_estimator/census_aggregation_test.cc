// The census matcher's aggregations and winner selection.

#include <vector>

#include "depth_map_estimator/census/cross_aggregate.h"
#include "depth_map_estimator/census/scanline_aggregate.h"
#include "imagelib/image.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// A cost volume that owns its entries.
struct TestVolume {
  // The volume points into entries, so entries must be declared first. A copy of the struct still
  // points at the source's entries until its data pointer is set again; a move keeps the buffer
  // and needs nothing.
  TestVolume(Size grid, int levels, uint16_t value = 0)
      : entries(grid.Area() * levels, value), volume{entries.data(), grid, levels} {}

  std::vector<uint16_t> entries;
  CostVolume volume;
};

TestVolume NoiseVolume(Size grid, int levels, uint32_t seed, int most) {
  TestVolume costs(grid, levels);
  uint32_t state = seed;
  for (uint16_t& cost : costs.entries) {
    state = state * 1664525 + 1013904223;
    // The upper half of the state is used, as the low bits of such a generator repeat after short
    // periods. The bound is inclusive: a most of 150 gives 0 to 150.
    cost = (state >> 16) % (most + 1);
  }
  return costs;
}

TestPlane<Pixel3> OneColor(Size size, uint8_t value = 90) {
  return TestPlane<Pixel3>::Of(size, [&](int, int) { return Pixel3{{value, value, value}}; });
}

TEST(CrossAggregate, ArmsStopAtTheFirstPixelBeyondTheThreshold) {
  // A row 50 50 62 63 50, the 63 in another channel, and below the 62 a 50 and a 49.
  auto image = OneColor({5, 3}, 50);
  image.At(2, 0) = {{62, 50, 50}};
  image.At(3, 0) = {{50, 63, 50}};
  image.At(2, 2) = {{49, 50, 50}};
  TestPlane<Arms> arms({5, 3});
  CrossAggregate_Arms(image, arms, 250, kArmColorThreshold, arms.Rows());
  const Arms& left_end = arms.At(0, 0);
  // The 50 in column 4 would match again, but an arm ends at the first pixel that fails and does
  // not look past it.
  EXPECT_EQ(left_end.right, 2);  // 62 is within 12 of 50, 63 is not
  EXPECT_EQ(left_end.left, 0);
  EXPECT_EQ(arms.At(2, 0).down, 1);  // 49 is near 50 but not the anchor, 62
  EXPECT_EQ(arms.At(2, 0).left, 2);
  EXPECT_EQ(arms.At(2, 0).right, 0);
  // The third argument bounds the arm's length: with 1, the same row that gave 2 gives 1.
  CrossAggregate_Arms(image, arms, 1, kArmColorThreshold, arms.Rows());
  EXPECT_EQ(arms.At(0, 0).right, 1);
}

TEST(CrossAggregate, AveragesEachSliceOverAUniformGrid) {
  const Size grid = {9, 7};
  TestVolume costs = NoiseVolume(grid, 10, 5, 150);
  std::vector<double> means(10, 0);
  // The levels of a pixel lie side by side, so the index modulo 10 is the level.
  for (size_t i = 0; i < costs.entries.size(); ++i) means[i % 10] += costs.entries[i];
  // An arm base of 501 at scale 2 allows arms of 250 pixels, so in one colour every region is the
  // whole 9 x 7 grid and each slice must end at its mean. The reciprocal's rounding accounts for
  // the tolerance of 1.
  ASSERT_OK(CrossAggregate_Costs(costs.volume, OneColor(grid), 501, 2));
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      for (int k = 0; k < 10; ++k) {
        ASSERT_NEAR(costs.volume.At(x, y)[k], means[k] / grid.Area(), 1) << x << "," << y;
      }
    }
  }
}

TEST(CrossAggregate, KeepsTheCostsOfPixelsThatStandAlone) {
  const Size grid = {6, 5};
  const auto image = TestPlane<Pixel3>::Of(grid, [](int x, int y) {
    // Direct neighbours differ by 200 in the first channel, so each region is a single pixel. The
    // reciprocal of 1 is 65536, which the shift by 16 undoes exactly, and the costs can be
    // compared for equality.
    return Pixel3{{uint8_t(((x + y) % 2) * 200), uint8_t(x * 20), 0}};
  });
  TestVolume costs = NoiseVolume(grid, 9, 3, 150);
  const std::vector<uint16_t> before = costs.entries;
  ASSERT_OK(CrossAggregate_Costs(costs.volume, image, 501, 2));
  EXPECT_EQ(costs.entries, before);
}

TEST(CrossAggregate, DividesRegionsOfAnySize) {
  // A region of three pixels takes the rounded reciprocal 21845: 450 becomes 149.
  TestVolume small({3, 1}, 1, 150);
  ASSERT_OK(CrossAggregate_Costs(small.volume, OneColor({3, 1}), 501, 2));
  // 450 * 21845 = 9830250, which is just short of 150 * 65536, so the shift drops it to 149.
  EXPECT_EQ(small.volume.At(1, 0)[0], 149);

  // Regions of up to 509 x 509 pixels: far beyond what 16-bit reciprocals can stand for.
  const Size grid = {400, 400};
  TestVolume large(grid, 1, 100);
  ASSERT_OK(CrossAggregate_Costs(large.volume, OneColor(grid), 2 * 254, 2));
  // The arms reach all four edges from here, a region of 160000 pixels. Its 16-bit reciprocal
  // would round to 0 and wipe out the cost, so 100 can come only from a true division.
  EXPECT_EQ(large.volume.At(200, 200)[0], 100);
  // The sum 6502500 times 1, shifted by 16, is 99.
  EXPECT_EQ(large.volume.At(0, 0)[0], 99);  // 255 x 255 pixels: 2^16 / 65025 rounds to 1

  // The largest region that the table serves, 255 x 257 pixels, still takes its reciprocal.
  const Size last_tabled = {255, 257};
  TestVolume tabled(last_tabled, 1, 100);
  ASSERT_OK(CrossAggregate_Costs(tabled.volume, OneColor(last_tabled), 2 * 254, 2));
  // 65535 pixels are the most that 16 bits can count. The reciprocal is 1 again and 6553500 >> 16
  // gives 99, where a true division would give 100; this fixes the side on which the boundary
  // falls.
  EXPECT_EQ(tabled.volume.At(127, 128)[0], 99);
}

// The mean cost over each pixel's region, summed plainly: the horizontal segments, each by its
// own arms, of the pixels on the vertical arm.
std::vector<uint16_t> ReferenceCrossMeans(Plane<const Pixel3> image, ConstCostVolume costs,
                                          int limit) {
  const Size grid = costs.grid;
  // Counts the pixels in one direction that stay on the grid, within the limit and within 12 of
  // the pixel at the arm's start. The comparison is with that pixel and not with the previous one,
  // so a slow gradient cannot carry an arm along.
  const auto reach = [&](int x, int y, int dx, int dy) {
    int n = 0;
    for (int px = x + dx, py = y + dy;
         n < limit && px >= 0 && py >= 0 && px < grid.width && py < grid.height &&
         Color_MaxChannelDiff(image.At(x, y), image.At(px, py)) <= 12;
         px += dx, py += dy) {
      ++n;
    }
    return n;
  };
  std::vector<uint16_t> means(costs.Count());
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      for (int k = 0; k < costs.levels; ++k) {
        uint32_t sum = 0, n = 0;
        for (int ry = y - reach(x, y, 0, -1); ry <= y + reach(x, y, 0, 1); ++ry) {
          // The horizontal arms belong to pixel (x, ry) on the vertical arm, not to (x, y), so
          // each row of the region can have its own width.
          for (int rx = x - reach(x, ry, -1, 0); rx <= x + reach(x, ry, 1, 0); ++rx, ++n) {
            sum += costs.At(rx, ry)[k];
          }
        }
        // (131072 + n) / (2 * n) is 65536 / n rounded to the nearest integer. The tests compare
        // for equality, so the reference must round as the aggregation does.
        means[(y * grid.width + x) * costs.levels + k] =
            static_cast<uint16_t>(sum * ((131072 + n) / (2 * n)) >> 16);
      }
    }
  }
  return means;
}

TEST(CrossAggregate, AveragesOverTheSegmentsOfEachVerticalArm) {
  const Size grid = {23, 17};
  // Patches of four colours, with differences within the threshold inside them.
  const auto image = TestPlane<Pixel3>::Of(grid, [](int x, int y) {
    // Within a patch the first channel varies by at most 6, and between patches it differs by at
    // least 34, so the threshold of 12 separates them clearly.
    const int patch = (x / 3 + y / 2 + x * y % 3) % 4;
    return Pixel3{{uint8_t(40 * patch + (x + 2 * y) % 7), uint8_t(60 + 30 * (patch % 2)), 90}};
  });
  // 501 allows arms of 250 pixels, more than the grid has, so colours and edges end them. 9 allows
  // only 4, so the limit itself is tested too.
  for (int arm_base : {501, 9}) {
    SCOPED_TRACE(arm_base);
    TestVolume costs = NoiseVolume(grid, 9, 8, 150);
    const std::vector<uint16_t> expected =
        ReferenceCrossMeans(image, costs.volume, std::min(arm_base / 2, 254));
    ASSERT_OK(CrossAggregate_Costs(costs.volume, image, arm_base, 2));
    EXPECT_EQ(costs.entries, expected);
  }
}

TEST(CrossAggregate, OldFormGivesTwiceTheMeanOfItsOwnReduction) {
  for (auto [grid, lowest] : {std::pair{Size{9, 7}, 99}, {Size{300, 300}, 100}}) {
    // The full-size image, which the old form reduces by the scale itself.
    TestPlane<Pixel3> full = OneColor({2 * grid.width, 2 * grid.height});
    // The byte view is three times as wide as the picture. It is described as grey to pass, and
    // then the format and the width in pixels are put in place.
    ImageDescriptor image = DescribeImage(TD_COLOR_FMT_GRAY, AsBytes<Pixel3>(full));
    image.format = TD_COLOR_FMT_BGR24;
    image.width = full.width;
    TestVolume costs(grid, 1, 50);
    ASSERT_OK(CrossAggregate_CostsOld(kProcessHeap, costs.volume, image, 2 * grid.width, 2));
    // The reciprocal rounds down, and for regions beyond 16 bits is a true division.
    EXPECT_EQ(costs.volume.At(grid.width / 2, grid.height / 2)[0], lowest);
    EXPECT_LE(costs.volume.At(0, 0)[0], 100);
  }
}

TEST(CrossAggregate, LeavesTheCostsWithoutMemory) {
  TestVolume costs = NoiseVolume({5, 4}, 9, 1, 150);
  const std::vector<uint16_t> before = costs.entries;
  YorvatTest_FailAllocation(1);
  EXPECT_EQ(CrossAggregate_Costs(costs.volume, OneColor({5, 4}), 501, 2), Status::kOutOfMemory);
  // Turns the failures off again before the vectors are compared.
  YorvatTest_FailAllocation(0);
  EXPECT_EQ(costs.entries, before);
}

// The mean of a slice over a window whose reach past the grid repeats its edge.
uint32_t ClampedMean(ConstCostVolume costs, int x, int y, int k, int radius) {
  uint64_t sum = 0;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      // Cells past the edge count as repeats, so the divisor is the same everywhere. With a radius
      // of 1, the corner cell enters its own window four times out of nine.
      sum += costs.At(std::clamp(x + dx, 0, costs.grid.width - 1),
                      std::clamp(y + dy, 0, costs.grid.height - 1))[k];
    }
  }
  const uint64_t area = (2 * radius + 1) * (2 * radius + 1);
  return static_cast<uint32_t>(sum * ((131072 + area) / (2 * area)) >> 16);
}

TEST(BoxAggregate, AveragesOverClampedWindows) {
  const Size grid = {13, 8};
  const TestVolume source = NoiseVolume(grid, 9, 7, 150);
  // The radius is size / scale / 2 in whole numbers. A size of 4 therefore gets the same window of
  // 5 x 5 as a size of 5, and a size of 1 leaves the costs as they are.
  for (auto [size, scale, radius] : {std::tuple{5, 2, 1}, {5, 1, 2}, {4, 1, 2}, {1, 1, 0}}) {
    TestVolume costs = source;
    // The copied volume still points at the entries of source, which would otherwise be
    // overwritten and spoil the reference.
    costs.volume.data = costs.entries.data();
    ASSERT_OK(BoxAggregate_Costs(kProcessHeap, costs.volume, size, scale));
    for (int y = 0; y < grid.height; ++y) {
      for (int x = 0; x < grid.width; ++x) {
        ASSERT_EQ(costs.volume.At(x, y)[4], ClampedMean(source.volume, x, y, 4, radius))
            << size << " " << scale << " " << x << "," << y;
      }
    }
  }

  TestVolume costs = source;
  costs.volume.data = costs.entries.data();
  ASSERT_OK(BoxAggregate_MultiWindow(kProcessHeap, costs.volume));
  for (Point p : {Point{0, 0}, {6, 4}, {12, 7}}) {
    uint32_t sum = 0;
    // Each window's mean is rounded down before the three are added, and the division by 3 rounds
    // down once more.
    for (int side : kMultiWindowSides) sum += ClampedMean(source.volume, p.x, p.y, 2, side / 2);
    EXPECT_EQ(costs.volume.At(p.x, p.y)[2], sum / 3);
  }
}

// One step of a path, as written, with a penalty of 20 for a change of one level.
std::vector<int16_t> ReferenceStep(const std::vector<int16_t>& previous, const uint16_t* costs,
                                   int large) {
  constexpr int kOneLevelPenalty = 20;
  const int levels = static_cast<int>(previous.size());
  const int least = *std::min_element(previous.begin(), previous.end());
  std::vector<int16_t> out(levels);
  for (int k = 0; k < levels; ++k) {
    // Staying on a level is free, a neighbouring level costs 20, and any other costs the large
    // penalty over the least. With previous values 0, 50, 90 and a large penalty of 30, level 1
    // takes min(50, 30, 0 + 20) = 20 and level 2 takes min(90, 30, 50 + 20) = 30.
    int best = std::min(previous[k], int16_t(least + large));
    if (k > 0) best = std::min(best, previous[k - 1] + kOneLevelPenalty);
    if (k + 1 < levels) best = std::min(best, previous[k + 1] + kOneLevelPenalty);
    // Subtracting the least stops the sums from growing along the path: no entry exceeds its own
    // cost plus the large penalty, so 16 bits suffice for a chain of any length.
    out[k] = costs[k] + best - least;
  }
  return out;
}

// The chain of a path, listed from its description: line i of the chain is row (or column) i from
// the start or from the end, walked forwards when i is even.
std::vector<Point> ChainOf(Size grid, bool rows, bool from_end) {
  // Rounded down to an even count. With five rows, a path from the end starts on row 3, and row 4
  // is left out.
  const int lines = rows ? grid.height / 2 * 2 : grid.width / 2 * 2;
  const int length = rows ? grid.width : grid.height;
  std::vector<Point> chain;
  for (int i = 0; i < lines; ++i) {
    const int line = from_end ? lines - 1 - i : i;
    for (int j = 0; j < length; ++j) {
      // Reversing every second line makes consecutive points neighbours, also where the path
      // turns: on a row of five, (4, 0) is followed by (4, 1).
      const int along = i % 2 ? length - 1 - j : j;
      chain.push_back(rows ? Point{along, line} : Point{line, along});
    }
  }
  return chain;
}

TEST(ScanlineAggregate, EachPathIsOneSerpentineChain) {
  for (Size grid : {Size{5, 4}, {6, 5}, {7, 7}, {2, 9}}) {
    SCOPED_TRACE(testing::PrintToString(grid));
    const int levels = 9;
    const TestVolume costs = NoiseVolume(grid, levels, grid.width, 150);
    const TestPlane8 image = TestPlane8::Noise(grid, 4, 0);
    TestPlane8 gx(grid, 0), gy(grid, 0);
    ScanlineAggregate_Gradients(image, gx, gy);
    using Walker = void (*)(const ScanlinePath&);
    const std::tuple<Walker, bool, bool> paths[] = {
        {ScanlineAggregate_PathRowsDown, true, false},
        {ScanlineAggregate_PathColumnsRight, false, false},
        {ScanlineAggregate_PathRowsUp, true, true},
        {ScanlineAggregate_PathColumnsLeft, false, true}};
    for (const auto& [walker, rows, from_end] : paths) {
      // Filled with -1, which no path can produce, so that an entry the walker skips is noticed.
      std::vector<int16_t> path(grid.Area() * levels, -1);
      walker({costs.volume, {path.data(), grid, levels}, gx, gy});
      const auto at = [&](Point p) {
        const int16_t* first = path.data() + (p.y * grid.width + p.x) * levels;
        return std::vector<int16_t>(first, first + levels);
      };
      const auto own = [&](Point p) {
        const uint16_t* first = costs.volume.At(p.x, p.y);
        return std::vector<int16_t>(first, first + levels);
      };
      const std::vector<Point> chain = ChainOf(grid, rows, from_end);
      for (size_t i = 0; i < chain.size(); ++i) {
        const Point p = chain[i];
        if (i == 0) {
          ASSERT_EQ(at(p), own(p));
          continue;
        }
        const Point q = chain[i - 1];
        // The gradient between two neighbours is stored at the one with the lower coordinate,
        // whichever way the path walks. At a turn only the line changes, so the other gradient
        // applies.
        const int gradient =
            q.y == p.y ? gx.At(std::min(p.x, q.x), p.y) : gy.At(p.x, std::min(p.y, q.y));
        ASSERT_EQ(at(p),
                  ReferenceStep(at(q), costs.volume.At(p.x, p.y), LargeJumpPenalty(gradient)))
            << i;
      }
      // The odd last line is on no chain.
      const Point off_chain = rows ? Point{1, grid.height - 1} : Point{grid.width - 1, 1};
      if ((rows ? grid.height : grid.width) % 2) {
        // Such a line must still receive its plain costs, not stay unset.
        ASSERT_EQ(at(off_chain), own(off_chain));
      }
    }
  }
}

TEST(ScanlineAggregate, PenaltiesFallWithTheGradient) {
  // The penalty is 100 minus the gradient but at least 10, the floor being reached at 90. There a
  // large jump is cheaper than the 20 for a single level.
  EXPECT_EQ(LargeJumpPenalty(0), 100);
  EXPECT_EQ(LargeJumpPenalty(89), 11);
  EXPECT_EQ(LargeJumpPenalty(90), 10);
  EXPECT_EQ(LargeJumpPenalty(255), 10);
}

TEST(ScanlineAggregate, ConfidenceGrowsWithTheRunnerUpsLead) {
  // Equal costs give 0 and the result stops at 255, which a lead of 81 over a best cost of 100
  // reaches. A best cost of 0 is included because a ratio to it would divide by zero.
  for (auto [best, second, confidence] :
       {std::tuple{100, 100, 0}, {100, 150, 159}, {100, 180, 254}, {100, 181, 255}, {0, 1, 255}}) {
    EXPECT_EQ(WinnerConfidence(best, second), confidence) << best << " " << second;
  }
}

TEST(ScanlineAggregate, FindsPlantedDisparitiesThroughNoise) {
  const Size grid = {40, 31};
  const int levels = 16;
  const auto truth = TestPlane8::Of(grid, [](int x, int y) {
    return x < 20 ? 3 : y < 15 ? 9 : 13;
  });
  TestVolume costs = NoiseVolume(grid, levels, 11, 40);
  for (int y = 0; y < grid.height; ++y) {
    for (int x = 0; x < grid.width; ++x) {
      // Level index k is disparity levels - 1 - k over the least.
      for (int k = 0; k < levels; ++k) {
        // A neighbouring level costs 20 more, while the noise reaches 40, so a single pixel often
        // prefers a wrong level. Only the aggregation along the paths can bring the errors below
        // the limit.
        costs.volume.At(x, y)[k] += 20 * std::abs(levels - 1 - k - truth.At(x, y));
      }
    }
  }
  const TestPlane8 image =
      TestPlane8::Of(grid, [&](int x, int y) { return 60 * truth.At(x, y) / 4; });
  TestPlane8 map(grid), confidence(grid);
  ASSERT_OK(ScanlineAggregate_Run(kProcessHeap, costs.volume, image, map, confidence));
  int wrong = 0;
  for (int y : map.Rows()) {
    for (int x = 0; x < grid.width; ++x) wrong += map.At(x, y) != truth.At(x, y);
  }
  EXPECT_LT(wrong, grid.Area() / 50);
  EXPECT_TRUE(map.PaddingIntact());
}

TEST(ScanlineAggregate, TiesGoToTheNearestAndLackOfMemoryChangesNothing) {
  const Size grid = {4, 3};
  TestVolume flat(grid, 9, 7);
  TestPlane8 map(grid), confidence(grid);
  const TestPlane8 image = TestPlane8::Noise(grid, 1, 0);
  ASSERT_OK(ScanlineAggregate_Run(kProcessHeap, flat.volume, image, map, confidence));
  // With every level at 7, index 0 wins. It stands for disparity 9 - 1 - 0 = 8, the greatest and
  // so the nearest.
  EXPECT_EQ(map.At(1, 1), 8);
  EXPECT_EQ(confidence.At(1, 1), 0);

  FillPlane<uint8_t>(map, 77);
  // Fails each of the first six allocations in turn. The 77 must survive every time, so the map is
  // written only after the last of these has succeeded.
  for (int nth = 1; nth <= 6; ++nth) {
    YorvatTest_FailAllocation(nth);
    EXPECT_EQ(ScanlineAggregate_Run(kProcessHeap, flat.volume, image, map, confidence),
              Status::kOutOfMemory);
    YorvatTest_FailAllocation(0);
    EXPECT_EQ(map.At(1, 1), 77);
  }
  TestVolume few(grid, 8);
  EXPECT_EQ(ScanlineAggregate_Run(kProcessHeap, few.volume, image, map, confidence),
            Status::kInvalidArgument);
}

TEST(WinnerSelect, TakesTheLeastCostAndEnlargesItsMap) {
  const Size grid = {3, 2};
  std::vector<int16_t> source(grid.Area() * 4), work(grid.Area() * 4);
  for (int i = 0; i < int(grid.Area()); ++i) {
    // Pixel i has its least cost, 30, at level i % 4, and each level away from it adds 10.
    for (int k = 0; k < 4; ++k) source[i * 4 + k] = std::abs(k - i % 4) * 10 + 30;
  }
  TestPlane8 coarse(grid, 0);
  EXPECT_EQ(WinnerSelect_Plain({source.data(), grid, 4}, coarse, {}), 30);
  EXPECT_EQ(coarse.At(2, 0), 2);
  EXPECT_EQ(coarse.At(1, 1), 0);  // pixel 4 has its least at index 0

  // At two pixels a coarse pixel, disparity 3 - k reaches past the row's start for x < 3 - k.
  TestPlane8 map({7, 5}, 0);
  // The range is 0 to 3 at four levels, so level k has disparity 3 - k. Pixel 0 can reach only
  // disparity 0, at level 3, which keeps its cost of 60. The results go to work, so source stays
  // intact for the comparison.
  WinnerSelect_ToMap({source.data(), grid, 4}, {work.data(), grid, 4}, {0, 3}, 2, map);
  EXPECT_EQ(work[0], kUnreachedCost);  // pixel 0, level index 0: disparity 3 from x = 0
  EXPECT_EQ(work[3], source[3]);
  EXPECT_EQ(map.At(4, 0), 2);
  EXPECT_EQ(map.At(5, 0), 2);
  // The coarse grid covers 6 x 4 pixels of the 7 x 5 map. Pixel (6, 4) would fall to coarse pixel
  // (3, 2) and takes (2, 1) instead, the one that also serves (4, 2).
  EXPECT_EQ(map.At(6, 4), map.At(4, 2));  // beyond the cover, the nearest coarse pixel
}

}  // namespace
}  // namespace lumiset
