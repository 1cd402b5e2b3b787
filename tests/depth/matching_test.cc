// The matcher's kernels against plain references.
#include <limits>

#include "depth/matching/aggregation.h"
#include "depth/matching/cleanup.h"
#include "depth/matching/face_rescue.h"
#include "depth/matching/texture.h"
#include "filters/mirror_pad.h"
#include "fixtures.h"

namespace lumiset {
namespace {

// Walks away from the anchor and counts the pixels it may take in, not counting the anchor itself.
// The walk ends before length + 1 reaches far_length, so a far_length of 6 gives an arm of at most
// 5.
int PlainArm(Plane<const Pixel3> image, Point anchor, Point step, const ArmLimits& limits) {
  int length = 0;
  for (Point at = anchor; length + 1 < limits.far_length; ++length) {
    const Point next = {at.x + step.x, at.y + step.y};
    // Ending at the picture's border is what lets the region sums below read every pixel an arm
    // covers without a bounds check.
    if (!Rect::Of(image.size()).Contains(next)) break;
    const Pixel3 colour = image.At(next.x, next.y);
    // `length` still excludes the candidate here, so exactly the first near_length pixels are held
    // to the near tolerance.
    const int tolerance =
        length < limits.near_length ? limits.near_tolerance : limits.far_tolerance;
    // The candidate must resemble both the anchor and the pixel just before it. The second test
    // stops the arm at a sudden edge even if the colour is still close to the anchor's. A distance
    // equal to the tolerance already fails.
    if (ColourDistance(colour, image.At(anchor.x, anchor.y)) >= tolerance ||
        ColourDistance(colour, image.At(at.x, at.y)) >= limits.near_tolerance) {
      break;
    }
    at = next;
  }
  return length;
}

CrossArms ArmsOf(ParallelEngine* pool, Plane<const Pixel3> image, const ArmLimits& limits) {
  CrossArms arms;
  // EXPECT rather than ASSERT, because the fatal form returns without a value and so does not
  // compile in a function that returns the arms.
  EXPECT_OK(arms.Allocate(kProcessHeap, image.size()));
  EXPECT_OK(GrowCrossArms(pool, kProcessHeap, image, limits, arms));
  return arms;
}

TEST(CrossArms, StopWhereThePlainRuleDoes) {
  const PoolOwner pool = MakePool();
  for (const ArmLimits& limits : {ArmLimits{}, ArmLimits{6, 4, 2, 5}, ArmLimits{255, 254, 3, 89}}) {
    for (Size size : kAwkwardSizes) {
      const auto image = PatchyImage(size, 1);
      const CrossArms arms = ArmsOf(pool.get(), image, limits);
      const auto plain = [&](Point step) {
        return TestPlane8::Of(size, [&](int x, int y) {
          return PlainArm(image, {x, y}, step, limits);
        });
      };
      EXPECT_TRUE(SamePlanes(arms.left, plain({-1, 0})));
      EXPECT_TRUE(SamePlanes(arms.right, plain({1, 0})));
      EXPECT_TRUE(SamePlanes(arms.up, plain({0, -1})));
      EXPECT_TRUE(SamePlanes(arms.down, plain({0, 1})));
    }
  }
}

TEST(CrossArms, FloorSparesTheBorder) {
  const Size size = {7, 5};
  // Neighbours differ by 99, so no arm can grow by itself and any length found afterwards comes
  // from the floor.
  const auto chequers = TestPlane<Pixel3>::Of(size, [](int x, int y) {
    return Pixel3{{static_cast<uint8_t>((x + y) % 2 * 99), 0, 0}};
  });
  const CrossArms arms = ArmsOf(nullptr, chequers, {});
  // Source and destination are the same object, so the floor must also work in place. Interior
  // arms become 1 and border pixels keep 0, since an arm of 1 there could point outside the
  // picture.
  ArmFloorCopy_Rows(arms, arms, 1, {0, size.height});
  const auto interior = TestPlane8::Of(size, [&](int x, int y) {
    return Rect::Of(size).Grown(-1).Contains({x, y});
  });
  for (const auto* arm : {&arms.left, &arms.right, &arms.up, &arms.down}) {
    EXPECT_TRUE(SamePlanes(*arm, interior));
  }
}

// The count is at least 1 for a region built from arms, as it contains its own pixel, so dividing
// by it needs no check.
struct RegionSum {
  int sum = 0;
  int count = 0;
};

// Arms are shortened by `rim` where they can be.
RegionSum SumVerticalFirst(ConstPlane8 values, const CrossArms& arms, int x, int y, int rim = 0) {
  // An arm shorter than the rim keeps its length instead of becoming 0 or negative: with a rim of
  // 2, an arm of 5 becomes 3, one of 2 becomes 0 and one of 1 stays 1.
  const auto arm = [&](ConstPlane8 lengths, int column) {
    return lengths.At(column, y) - (lengths.At(column, y) >= rim ? rim : 0);
  };
  RegionSum region;
  // The horizontal arms of the pixel pick the columns, and each column then uses the vertical arms
  // found where it crosses row y. SumAcrossFirst does it the other way round, so the two regions
  // of one pixel can differ in shape.
  for (int u = x - arm(arms.left, x); u <= x + arm(arms.right, x); ++u) {
    for (int v = y - arm(arms.up, u); v <= y + arm(arms.down, u); ++v) {
      region.sum += values.At(u, v);
      ++region.count;
    }
  }
  return region;
}

// Takes the vertical arms of the pixel first, then the horizontal arms of each row in column x. It
// returns a plain sum without a count, as the second pass of the aggregation does not average.
int SumAcrossFirst(ConstPlane8 values, const CrossArms& arms, int x, int y) {
  int sum = 0;
  for (int v = y - arms.up.At(x, y); v <= y + arms.down.At(x, y); ++v) {
    for (int u = x - arms.left.At(x, v); u <= x + arms.right.At(x, v); ++u) sum += values.At(u, v);
  }
  return sum;
}

int Mirrored(ConstPlane8 image, int x, int y) {
  return image.At(MirrorIndex(x, image.width), MirrorIndex(y, image.height));
}

int PlainSobel(ConstPlane8 image, int x, int y) {
  int sum = 0;
  // The middle row is listed twice, which gives the rows the weights 1, 2 and 1 of a Sobel filter.
  for (int dy : {-1, 0, 0, 1}) {
    sum += Mirrored(image, x + 1, y + dy) - Mirrored(image, x - 1, y + dy);
  }
  return std::clamp(sum, -31, 31);
}

TEST(Texture, IsTheMeanGradientInsideEachRegion) {
  const PoolOwner pool = MakePool();
  for (Size size : kAwkwardSizes) {
    const auto image = PatchyImage(size, 2);
    const CrossArms arms = ArmsOf(nullptr, image, {});
    TestPlane8 texture(size);
    ASSERT_OK(MeasureTexture(pool.get(), kProcessHeap, image, arms, texture));

    const auto grey = TestPlane8::Of(size, [&](int x, int y) {
      const uint8_t* bgr = image.At(x, y).channel;
      // The three weights add up to 16384, which is 1 << 14, and 8192 is half of that, so the
      // shift rounds to the nearest value and white stays 255.
      return (1868 * bgr[0] + 9617 * bgr[1] + 4899 * bgr[2] + 8192) >> 14;
    });
    const auto gradient = TestPlane8::Of(size, [&](int x, int y) {
      // The outermost columns count as fully textured, whatever the picture holds there. Elsewhere
      // a magnitude of 1 or 2 is taken for noise and becomes 0.
      const int magnitude = x == 0 || x == size.width - 1 ? 31 : std::abs(PlainSobel(grey, x, y));
      return magnitude < 3 ? 0 : magnitude;
    });
    const auto expected = TestPlane8::Of(size, [&](int x, int y) {
      // The regions are drawn with arms shortened by 2, unlike the regions of the matching costs,
      // which use the arms in full.
      const RegionSum region = SumVerticalFirst(gradient, arms, x, y, 2);
      return (region.sum + region.count / 2) / region.count;
    });
    EXPECT_TRUE(SamePlanes(texture, expected));
  }
}

int PlainCost(ConstPlane8 main, ConstPlane8 aux, CostMode mode, int x, int y, int disparity) {
  // A pixel at x in the main picture is compared with x - disparity in the other one, mirrored
  // back when that leaves the picture.
  const int u = MirrorIndex(x - disparity, aux.width);
  int hamming = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      // The centre is never darker than itself in either picture, so it adds nothing and the
      // distance is at most 24.
      hamming += (Mirrored(main, x + dx, y + dy) < main.At(x, y)) !=
                 (Mirrored(aux, u + dx, y + dy) < aux.At(u, y));
    }
  }
  const int difference = std::abs(PlainSobel(main, x, y) - PlainSobel(aux, u, y));
  // The gradients differ by at most 62 and the census part is at most 4 * 24 = 96, so the sum of
  // 158 still fits a byte.
  if (mode == CostMode::kBoth) return difference + 4 * hamming;
  return mode == CostMode::kCensus ? hamming : difference;
}

// The volume has one cost per `step` pixels in both directions, so the pictures are `step` times
// its size while the arms have the size of the volume itself.
struct VolumeCase {
  Size size;  // of the volume
  int step;
  CostMode mode;
  SearchRange range;
  ArmLimits limits;
};

// One plane for each entry.
std::vector<TestPlane8> PlainAverages(ConstPlane8 main, ConstPlane8 aux, const CrossArms& arms,
                                      const VolumeCase& c) {
  std::vector<TestPlane8> averages;
  for (int k = 0; k < c.range.count; ++k) {
    const auto costs = TestPlane8::Of(c.size, [&](int x, int y) {
      // Entry 0 stands for the largest disparity and the entries go down from there. The winner's
      // disparity is worked out from the same order.
      return PlainCost(main, aux, c.mode, x * c.step, y * c.step, c.range.Max() - k);
    });
    averages.push_back(TestPlane8::Of(c.size, [&](int x, int y) {
      const RegionSum region = SumVerticalFirst(costs, arms, x, y);
      const int rounded = region.sum + region.count / 2;
      // Entries in whole groups of 16 are divided by multiplying with a float reciprocal and
      // cutting off, which can come out one lower than the integer division used for the rest. Of
      // 19 entries, 0 to 15 take the first way and 16 to 18 the second, and the comparison is
      // exact, so the reference must follow both.
      if (k >= c.range.count / 16 * 16) return rounded / region.count;
      return static_cast<int>(static_cast<float>(rounded) * (1.0f / region.count));
    }));
  }
  return averages;
}

TEST(Aggregation, SumsThePlainCostsOverEveryRegion) {
  const PoolOwner pool = MakePool();
  const VolumeCase cases[] = {
      {{75, 6}, 2, CostMode::kCensus, {0, 32}, {}},
      {{9, 80}, 2, CostMode::kAbsoluteDifference, {0, 16}, {99, 98, 17, 34}},
      {{141, 23}, 1, CostMode::kBoth, {-5, 19}, {20, 8, 2, 5}},
      {{11, 3}, 3, CostMode::kCensus, {4, 5}, {}},
      {{1, 1}, 4, CostMode::kBoth, {-20, 3}, {}},
  };
  for (const VolumeCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.size));
    const auto view = [&](uint32_t seed) {  // faint, so that not every derivative is capped
      const auto noise = TestPlane8::Noise({c.size.width * c.step, c.size.height * c.step}, seed);
      return TestPlane8::Of(noise.size(), [&](int x, int y) { return noise.At(x, y) / 12; });
    };
    const TestPlane8 main = view(3), aux = view(4);
    const CrossArms arms = ArmsOf(nullptr, PatchyImage(c.size, 5), c.limits);

    MatchingCosts costs;
    CostVolume averages;
    std::vector<TestPlane<uint32_t>> sums;
    for (int k = 0; k < c.range.count; ++k) sums.emplace_back(c.size);
    // Each row of `run` is one pixel, starting at `first` and going right, and each column is one
    // disparity entry. The callback spreads them over one plane per entry, the layout of the
    // reference.
    const auto store = [&](Point first, Plane<const uint32_t> run) {
      for (int i : run.Rows()) {
        for (int k = 0; k < run.width; ++k) sums[k].At(first.x + i, first.y) = run.At(k, i);
      }
    };
    const int reach = c.limits.Reach();
    // The order matters: the costs feed the vertical-first averages, and those averages are the
    // input of the second pass. Both passes get the same arms and the same reach.
    ASSERT_OK(costs.Prepare(pool.get(), kProcessHeap, main, aux, c.step, c.mode, c.range));
    ASSERT_OK(averages.Allocate(kProcessHeap, c.size, c.range.count));
    ASSERT_OK(AverageVerticalFirst(pool.get(), kProcessHeap, costs, arms, reach, averages));
    ASSERT_OK(SumHorizontalFirst(pool.get(), averages, arms, reach, store));

    const std::vector<TestPlane8> plain = PlainAverages(main, aux, arms, c);
    for (int k = 0; k < c.range.count; ++k) {
      // The reference repeats both stages: the averages already cover one region each, and they
      // are summed again over regions built in the other order.
      const auto expected = TestPlane<uint32_t>::Of(
          c.size, [&](int x, int y) { return SumAcrossFirst(plain[k], arms, x, y); });
      ASSERT_TRUE(SamePlanes(sums[k], expected)) << "entry " << k;
    }
  }
}

// Disparity, weight, best cost and ambiguity.
std::array<int, 4> PlainWinner(const std::vector<int>& costs, SearchRange range) {
  // min_element returns the first minimum, so a tie goes to the lowest entry, which is the largest
  // disparity.
  const int best = static_cast<int>(std::min_element(costs.begin(), costs.end()) - costs.begin());
  // The direct neighbours of the best entry do not count as rivals, since a broad minimum is not a
  // second match. With too few entries there is no rival, and the huge value left here makes the
  // lead as clear as can be.
  int rival = std::numeric_limits<int>::max();
  for (int k = 0; k < range.count; ++k) {
    if (std::abs(k - best) > 1) rival = std::min(rival, costs[k]);
  }
  const int least = costs[best];
  // A best cost of 0 cannot be divided by, so the rival's cost itself serves as the lead, and it
  // is 0 if the rival ties. A lead of 0.2, as with 100 against 120, is both trusted and marked
  // ambiguous.
  const double lead = least == 0 ? rival : static_cast<float>(rival - least) / least;
  const int after = costs[MirrorIndex(best + 1, range.count)];
  const int before = costs[MirrorIndex(best - 1, range.count)];
  // This equals twice the larger neighbour minus twice the least cost, so the shift stays within
  // half an entry. With 14 before, 10 at the best and 30 after, it is 16 * 256 / 40 = 102, and
  // disparity 5 becomes (1280 + 15 + 102) >> 4 = 87 sixteenths.
  const int divisor = before + after - 2 * least + std::abs(after - before);
  const int shift = divisor != 0 ? (after - before) * 256 / divisor : 0;
  return {((range.Max() - best) * 256 + 15 + shift) >> 4, lead > 0.08 ? 16384 : 0, least,
          lead < 0.3 ? 255 : 0};
}

TEST(Selection, AgreesWithAPlainScan) {
  constexpr int kPixels = 200;
  Winners winners;
  ASSERT_OK(winners.Allocate(kProcessHeap, {kPixels + 2, 2}));
  for (SearchRange range : {SearchRange{0, 1}, {0, 3}, {-4, 21}, {0, 48}, {2, 512}}) {
    // Small moduli give ties and zeros; the last gives the largest sums there can be.
    for (uint32_t modulus : {1, 5, 300, 5'000'000}) {
      // The rows are padded to a multiple of 16 entries and the padding holds noise as well. Only
      // the first range.count entries belong to the search.
      auto sums = TestPlane<uint32_t>::Noise({(range.count + 15) / 16 * 16, kPixels}, modulus);
      for (int i : sums.Rows()) {
        // Odd pixels get 9 added, so a modulus of 1 gives flat rows of zeros and flat rows of
        // nines.
        for (int k = 0; k < sums.width; ++k) sums.At(k, i) = sums.At(k, i) % modulus + i % 2 * 9;
      }
      // The results go to column 2 of row 1, so a kernel that ignored the starting point would
      // fail.
      StereoSelect_Rows(sums.Crop({0, 0, range.count, kPixels}), range, {2, 1}, winners);
      for (int i : sums.Rows()) {
        const std::array<int, 4> actual = {
            winners.disparity.At(2 + i, 1), winners.weights.At(2 + i, 1),
            winners.best_cost.At(2 + i, 1), winners.ambiguous.At(2 + i, 1)};
        ASSERT_EQ(actual, PlainWinner({sums.Row(i), sums.Row(i) + range.count}, range))
            << range.count << " entries below " << modulus;
      }
    }
  }
}

// Starts with -16, which marks a pixel without disparity, and full weights, so a test sets only
// the pixels it needs and any loss of weight shows.
Winners WithoutDisparities(Size size) {
  Winners winners;
  EXPECT_OK(winners.Allocate(kProcessHeap, size));
  FillPlane(winners.disparity, -16);
  FillPlane(winners.weights, kConfidentWeight);
  return winners;
}

TEST(LeftRightCheck, HalvesOnlyWhatBothRoundingsContradict) {
  struct Pixel {
    int x, disparity, cost, weight_after;
  };
  // A disparity of 80 is 5 pixels, so the pixel at 14 wants column 9, as does the one at 10 with
  // 16. A disparity of 84 is 5.25 and may mean column 9 or 8, so its weight is halved only when
  // both columns are held by a cheaper pixel with another disparity.
  const std::vector<Pixel> cases[] = {
      {{10, 16, 5, 16384}, {14, 80, 9, 8192}},  // both want column 9, and the cheaper has it
      {{10, 16, 9, 8192}, {14, 80, 5, 16384}},
      {{10, 16, 5, 16384}, {14, 80, 5, 8192}},   // at equal costs the first has it
      {{10, 16, 5, 16384}, {11, 32, 9, 16384}},  // within the tolerance
      {{10, 16, 5, 16384}, {14, 84, 9, 16384}},  // rounded up, it finds column 8 unclaimed
      {{9, 16, 5, 16384}, {10, 16, 5, 16384}, {14, 84, 9, 8192}},
      {{6, 16, 5, 16384}, {10, 80, 9, 16384}},  // the border claims nothing
  };
  for (const auto& pixels : cases) {
    const Winners winners = WithoutDisparities({16, 1});
    for (const Pixel& pixel : pixels) {
      winners.disparity.At(pixel.x, 0) = pixel.disparity;
      winners.best_cost.At(pixel.x, 0) = pixel.cost;
    }
    StereoLRCheck_Rows(winners, {0, 8}, 1, TestPlane<int32_t>({16, 2}), {0, 1});
    for (const Pixel& pixel : pixels) {
      EXPECT_EQ(winners.weights.At(pixel.x, 0), pixel.weight_after) << "case " << &pixels - cases;
    }
  }
}

TEST(SpeckleFilter, RemovesSmallPatchesOfItsOwnRows) {
  // Digits are disparities in pixels, and neighbours join when they differ by at most 1.
  const char* before[] = {"1111.5....", "....55.2.7", "1234.5.2.7",
                          "...5.5..27", "......9997", "......9997"};
  const char* after[] = {".....5....", "....55....", "1234.5....",
                         "...5.5....", "..........", "......9997"};
  const auto parse = [](const char* const* rows) {
    return TestPlane<int16_t>::Of(
        {10, 6}, [&](int x, int y) { return rows[y][x] == '.' ? -16 : 16 * (rows[y][x] - '0'); });
  };
  const Winners winners = WithoutDisparities({10, 6});
  CopyPlane<int16_t>(parse(before), winners.disparity);
  // Only rows 0 to 4 are handled, and patches of up to 4 pixels go. The sevens in the last column
  // are 4 pixels there, because the fifth, in row 5, does not count. The 1234 survives through the
  // 5 below its last digit, which makes the patch 5 pixels.
  ASSERT_OK(StereoSpeckle_Rows(winners, -16, 4, 16, {0, 5}));
  EXPECT_TRUE(SamePlanes(winners.disparity, parse(after)));
  EXPECT_TRUE(SamePlanes(winners.weights, TestPlane<int32_t>::Of({10, 6}, [&](int x, int y) {
                           return before[y][x] == after[y][x] ? kConfidentWeight : 0;
                         })));
}

TEST(FaceRescue, BoxesGrowTowardsTheForeheadAndStayInside) {
  // Halving the face rectangle gives the first box. Orientations 1 to 4 then move one side
  // outwards: top, left, right and bottom, where the last stops at 49.
  const Rect boxes[] = {
      {10, 20, 60, 45}, {10, 15, 60, 45}, {0, 20, 60, 45}, {10, 20, 65, 45}, {10, 20, 60, 49}};
  for (uint32_t orientation = 0; orientation <= 4; ++orientation) {
    const RescueBoxes found = ScaleRoiRect({20, 40, 120, 90}, orientation, 2, {100, 50}, 11);
    EXPECT_EQ(found.box, boxes[orientation]);
    EXPECT_EQ(found.expanded, boxes[orientation].Grown(11).Intersect({0, 0, 99, 49}));
  }
}

TEST(FaceRescue, TrustsSmoothDisparitiesOnAFaceOnly) {
  const Size size = {80, 70};
  const Winners winners = WithoutDisparities(size);
  FillPlane(winners.disparity, 200);
  FillPlane(winners.weights, 0);
  winners.disparity.At(41, 35) = 400;
  winners.weights.At(30, 30) = kConfidentWeight;
  // At step 2 the first face covers columns 25 to 55 and rows from 25, and orientation 1 raises
  // its top to 20. The second has extreme coordinates and must add no weight.
  const FaceRect rects[] = {{50, 50, 110, 100}, {INT32_MIN, 900, INT32_MAX, INT32_MAX}};
  const uint32_t orientations[] = {1, 4};
  ASSERT_OK(RescueFaces(nullptr, kProcessHeap, {rects, orientations, 2}, 2,
                        Uniform(size, Pixel3{{90, 120, 160}}), {0, 32}, winners));

  auto expected = Uniform<int32_t>(size, 0);
  FillPlane(expected.Crop({25, 20, 55, 50}), kRescuedWeight);
  // The outlier of 400 among disparities of 200 is not smooth and gets nothing, while a weight
  // that was already full is not lowered to the rescued one.
  expected.At(41, 35) = 0;
  expected.At(30, 30) = kConfidentWeight;
  EXPECT_TRUE(SamePlanes(winners.weights, expected));
}

}  // namespace
}  // namespace lumiset
