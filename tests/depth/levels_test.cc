/*
 * Covers the steps from tracked matches and raw disparities to a level map with weights. A search
 * plan sets the shift and count of the disparities, implausible pixels lose their weight, the map
 * drops unlikely levels, and edges and holes are then weighed. Disparities are in sixteenths of a
 * pixel, and a map value falls as the disparity grows, so larger values are farther away.
 */
#include "depth/levels/level_map.h"
#include "depth/levels/near_edges.h"
#include "fixtures.h"

namespace lumiset {
namespace {

TEST(SearchPlan, CoversTheTrackedRange) {
  // The expected shift is 15 - least, held within 0 and 30, and the count is greatest + shift + 9
  // raised to a multiple of 16, at most 128. For 14 and 23 that is a shift of 1 and 33 entries,
  // hence 48.
  const struct {
    int least, greatest, shift, count;
  } cases[] = {{20, 23, 0, 32},    {14, 23, 1, 48},    {0, 24, 15, 48},
               {-20, 73, 30, 112}, {-20, 74, 30, 128}, {INT32_MIN, INT32_MAX, 30, 128}};
  for (const auto& c : cases) {
    const SearchPlan plan = PlanSearch(c.least, c.greatest);
    EXPECT_EQ(std::pair(plan.shift, plan.count), std::pair(c.shift, c.count)) << c.least;
  }
  EXPECT_EQ(PlanSearch(5, 25).low, 14 * 16);
  EXPECT_EQ(PlanSearch(5, 25).high, 45 * 16);
  EXPECT_EQ(PlanSearch(15, 215).high, 230 * 16);
}

TEST(DistrustImplausible, SparesUntrackedCellsOnlyWhenThereAreMany) {
  const Size size = {35, 34};  // cells of 4 x 4, the last ones larger
  const auto disparity = TestPlane<int16_t>::Of(size, [](int x, int) { return 99 + x % 4; });
  for (int untracked : {12, 13}) {
    // The first match lies outside the picture and must not mark a cell as tracked. The loop then
    // puts one match into each remaining cell of the 8 x 8 grid, which leaves the first
    // `untracked` cells empty.
    std::vector<MatchRecord> matches = {{-5, 1e30f, 0, 0}};
    for (int cell = untracked; cell < 64; ++cell) {
      matches.push_back({cell % 8 * 4 + 3.9f, cell / 8 * 4 + 0.5f, 0, 0});
    }
    auto weights = Uniform<int32_t>(size, 7);
    DistrustImplausible(disparity, {.low = 100, .high = 101}, matches, weights);
    const auto expected = TestPlane<int32_t>::Of(size, [&](int x, int y) {
      // With 12 empty cells of 64 nothing is spared, with 13 the empty ones are. Elsewhere only
      // disparities 100 and 101 keep their weight, which are the columns where x % 4 is 1 or 2.
      const bool spared = untracked == 13 && y / 4 * 8 + std::min(x / 4, 7) < untracked;
      return spared || x % 4 == 1 || x % 4 == 2 ? 7 : 0;
    });
    EXPECT_TRUE(SamePlanes(weights, expected)) << untracked;
  }
}

TEST(LevelMap, DropsWhatCannotBeRight) {
  const Size size = {64, 40};
  const SearchPlan plan = {.shift = 10, .count = 32};
  // 8 pixels are level 55 and value 200; 20 pixels are level 150 and value 105.
  auto disparity = TestPlane<int16_t>::Of(size, [](int, int y) { return y < 20 ? 128 : 320; });
  FillPlane(disparity.Crop({26, 0, 32, 8}), 400);  // many, but only at the border
  disparity.At(40, 1) = 200;                       // a stray level
  disparity.At(41, 1) = 130;                       // as rare, but next to a common one
  disparity.At(42, 1) = 16;                        // below level 1
  const PoolOwner pool = MakePool();

  for (bool keep_doubtful : {false, true}) {
    auto weights = Uniform<int32_t>(size, 9);
    // A pixel without weight is dropped from the map unless doubtful ones are kept, and its weight
    // stays 0 either way.
    weights.At(43, 1) = 0;
    TestPlane8 map(size), raw(size);
    MapRange range;
    ASSERT_OK(MakeLevelMap(pool.get(), disparity, plan, keep_doubtful, {map, raw, weights}, range));
    EXPECT_EQ(std::pair(range.low, range.high), std::pair(105, 200));

    // The left 8 or 20 columns are empty because a pixel there, moved left by its own disparity,
    // would fall outside the other picture.
    auto expected = TestPlane8::Of(
        size, [](int x, int y) { return y < 20 ? (x < 8 ? 0 : 200) : (x < 20 ? 0 : 105); });
    FillPlane(expected.Crop({26, 0, 32, 8}), 0);
    std::copy_n(std::array{0, 199, 0, keep_doubtful ? 200 : 0}.begin(), 4, &expected.At(40, 1));
    EXPECT_TRUE(SamePlanes(map, expected));
    EXPECT_TRUE(SamePlanes(weights, TestPlane<int32_t>::Of(size, [&](int x, int y) {
                             return expected.At(x, y) == 0 || Point{x, y} == Point{43, 1} ? 0 : 9;
                           })));

    // The raw map is limited only by the range 105 to 200, so the stray level returns as 164 and
    // the pixel without weight as 200. The patch at 400 is nearer than value 105 allows and stays
    // 0.
    ASSERT_OK(ClipRawMap(pool.get(), map, plan.count, range, raw));
    expected.At(40, 1) = 164;
    expected.At(43, 1) = 200;
    EXPECT_TRUE(SamePlanes(raw, expected));
  }
}

TEST(LevelMap, NeedsFourPixelsOfSpread) {
  const Size size = {40, 4};
  for (int spread : {3, 4}) {
    // The rows alternate between 10.5 pixels and `spread` pixels more, so 3 is refused as a scene
    // and 4 is accepted.
    const auto disparity =
        TestPlane<int16_t>::Of(size, [&](int, int y) { return 168 + y % 2 * 16 * spread; });
    TestPlane8 map(size), raw(size);
    auto weights = Uniform<int32_t>(size, 9);
    MapRange range;
    EXPECT_EQ(MakeLevelMap(nullptr, disparity, {0, 32}, false, {map, raw, weights}, range),
              spread < 4 ? Status::kUnusableScene : Status::kOk);
  }
}

TEST(NearEdges, WeakenBothSidesAndFillOnlyFarHoles) {
  const Size size = {81, 21};
  auto map = TestPlane8::Of(size, [](int x, int) { return x < 40 ? 50 : 200; });
  auto weights = Uniform<int32_t>(size, kConfidentWeight);
  for (int hole : {20, 43, 70}) {
    map.At(hole, 10) = 0;
    weights.At(hole, 10) = 0;
  }
  ASSERT_OK(FillHolesAndWeighEdges(nullptr, kProcessHeap, {50, 200}, map, weights));

  // The step from near to far lies at column 40. On the near side the weight is halved at 38 and
  // whole again at 37, while the far side is still weakened at 48. The holes at 20 and 43 stay
  // empty with weight 1, but the one at 70, deep in the far side, takes 200 with the low weight
  // 1024.
  const struct {
    int x, value, weight;
  } cases[] = {{5, 50, 16384},   {20, 0, 1},       {37, 50, 16384}, {38, 50, 8192},  {43, 0, 1},
               {48, 200, 13107}, {56, 200, 16384}, {70, 200, 1024}, {80, 200, 16384}};
  for (const auto& c : cases) {
    EXPECT_EQ(map.At(c.x, 10), c.value) << c.x;
    EXPECT_EQ(weights.At(c.x, 10), c.weight) << c.x;
  }
}

}  // namespace
}  // namespace lumiset
