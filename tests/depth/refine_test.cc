/*
 * Tests the refinement of a finished depth map, first the single filters and then DisparityRefine
 * as a whole. The filters are compared with small hand-made rows or with a plain reference that
 * visits every neighbour. In these maps 0 means a hole, and several functions write into the map
 * they read, so expected results are computed before the call.
 */
#include "depth/disparity_refine.h"
#include "depth/refine/hole_fill.h"
#include "depth/refine/regions.h"
#include "filters/mirror_pad.h"
#include "fixtures.h"

namespace lumiset {
namespace {

TEST(QuantiseLevels, CutsTheRangeIntoEqualParts) {
  const std::array<uint8_t, 9> values = {0, 10, 34, 35, 59, 60, 84, 85, 111};
  std::array<uint8_t, 9> levels;
  const auto quantise = [&](int low, int high) {
    EXPECT_OK(QuantiseLevels_Parallel(nullptr, ConstPlane8::Packed(values.data(), {9, 1}),
                                      Plane8::Packed(levels.data(), {9, 1}), low, high, 4));
    return levels;
  };
  // The step is (111 - 10) / 4 = 25 in whole numbers, so the levels begin at 10, 35, 60 and 85.
  // The top value 111 would start a fifth part and is held at 4, and values under the range get 1.
  // An empty range must not divide by zero: 111 gets the top level and all below it the first.
  EXPECT_EQ(quantise(10, 111), (std::array<uint8_t, 9>{1, 1, 1, 2, 2, 3, 3, 4, 4}));
  EXPECT_EQ(quantise(111, 111), (std::array<uint8_t, 9>{1, 1, 1, 1, 1, 1, 1, 1, 4}));
}

TEST(LevelRegionFilter, ClearsMidSizedRegionsThatBothLevelMapsSee) {
  const Size size = {410, 16};
  auto a = Uniform<uint8_t>(size, 1), b = Uniform<uint8_t>(size, 1);
  for (int x = 0; x < size.width; x += 2) a.At(x, 1) = a.At(x, 3) = 3;  // the labels run out
  auto expected = Uniform<uint8_t>(size, 77);
  int y = 5;
  // Each area is a strip one row high, with an untouched row between strips so that they do not
  // join. Both limits belong to the range: 16 and 400 are cleared, 15 and 401 stay.
  for (int area : {15, 16, 400, 401}) {
    for (Plane8 levels : {a.CropRows({y, y + 1}), b.CropRows({y, y + 1})}) {
      std::fill_n(levels.data, area, 4);
    }
    if (area == 16 || area == 400) std::fill_n(expected.Row(y), area, 0);
    y += 2;
  }
  // This strip has a fitting size but exists in only one of the two level maps, so the picture
  // must keep it.
  std::fill_n(a.Row(y), 100, 4);

  auto map = Uniform<uint8_t>(size, 77);
  ASSERT_OK(LevelRegionFilterPair(MakePool().get(), a, 4, b, 5, {16, 400}, map));
  EXPECT_TRUE(SamePlanes(map, expected));
}

int PlainFill(ConstPlane8 map, Plane<const Pixel3> guide, int x, int y, int radius) {
  if (map.At(x, y) != 0) return map.At(x, y);
  int sums[2] = {}, counts[2] = {};  // of other colours, and of similar ones
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      const int u = MirrorIndex(x + dx, map.width), v = MirrorIndex(y + dy, map.height);
      if (dx * dx + dy * dy > radius * radius || map.At(u, v) == 0) continue;
      const bool similar = ColourDistance(guide.At(u, v), guide.At(x, y)) < 16;
      // The bool serves as an index: 0 collects neighbours of other colours and 1 those of similar
      // colour.
      sums[similar] += map.At(u, v);
      ++counts[similar];
    }
  }
  // The distance to black is the largest of the three channels.
  const int brightness = ColourDistance(guide.At(x, y), {});
  // In very dark or very bright places colour says little, so the larger of the two means wins.
  // The extra 1 in the divisors avoids a division by zero and pulls small groups down: two
  // neighbours with a sum of 300 give 100, not 150.
  if (brightness < 64 || brightness > 224) {
    return std::max(sums[0] / (counts[0] + 1), sums[1] / (counts[1] + 1));
  }
  // Fewer than 3 similar neighbours are not trusted. The other colours then decide, and if there
  // are none the hole stays, even with one or two similar neighbours around.
  if (counts[1] >= 3) return sums[1] / counts[1];
  return counts[0] > 0 ? sums[0] / counts[0] : 0;
}

TEST(HoleFill, AgreesWithAPlainDisc) {
  const PoolOwner pool = MakePool();
  for (int radius : {2, 15}) {
    for (Size size : kAwkwardSizes) {
      const auto noise = TestPlane8::Noise(size, 6);
      auto map = TestPlane8::Of(
          size, [&](int x, int y) { return noise.At(x, y) % 3 == 0 ? noise.At(x, y) : 0; });
      const auto guide = PatchyImage(size, 7);
      // A brightness of 225 is just over the limit of 224, so holes in the top rows take the
      // branch for extreme brightness.
      FillPlane(guide.CropRows({0, size.height / 8}), Pixel3{{225, 0, 0}});
      const auto expected =
          TestPlane8::Of(size, [&](int x, int y) { return PlainFill(map, guide, x, y, radius); });
      // The map is both input and output, so a filled pixel must not serve as a neighbour for a
      // later one. The reference was taken from the untouched map above.
      ASSERT_OK(DisparityHoleFill_Parallel(pool.get(), map, guide, map, radius, 16));
      EXPECT_TRUE(SamePlanes(map, expected));
    }
  }
}

TEST(HoleFill, AlongRowsPrefersTheLeft) {
  std::array<uint8_t, 12> map = {0, 0, 5, 0, 9, 0, 0, 0, 0, 0, 0, 0};
  // The hole between 5 and 9 takes the 5 on its left. Only the holes at the start of the row, with
  // nothing on their left, take the value from the right, and a row without values stays empty.
  FillHolesAlongRows(Plane8::Packed(map.data(), {6, 2}));
  EXPECT_EQ(map, (std::array<uint8_t, 12>{5, 5, 5, 5, 9, 9, 0, 0, 0, 0, 0, 0}));
}

// A dark, near object on a bright wall. The matcher has made it too fat and left a hole in it.
struct FatObject {
  static constexpr Size kSize = {120, 96};
  static constexpr Rect kObject = {30, 20, 80, 70};

  // The member initialisers have already painted the wall everywhere, so only the object and the
  // hole are drawn over it. The hole gets weight 1 instead of 0.
  FatObject() {
    FillPlane(luma.Crop(kObject), 80);
    FillPlane(guide.Crop(kObject), Pixel3{{80, 80, 80}});
    FillPlane(weights.Crop(kHole), 1);
  }

  Status Refine(ParallelEngine* pool, const BilateralSolver* solver, Plane<const Pixel3> colours) {
    // The map is refined in place, so it is rebuilt on each call and Refine can be repeated. The
    // order counts: wall, then the object 3 pixels too wide on each side, then the hole inside it.
    FillPlane(map, 200);
    FillPlane(map.Crop(kObject.Grown(3)), 60);
    FillPlane(map.Crop(kHole), 0);
    return DisparityRefine(pool, solver, colours, weights, map);
  }

  static constexpr Rect kHole = {45, 40, 60, 55};
  TestPlane8 luma = Uniform<uint8_t>(kSize, 180);
  TestPlane<ChromaPair> chroma = Uniform(kSize.Halved(), ChromaPair{128, 128});
  TestPlane<Pixel3> guide = Uniform(kSize, Pixel3{{180, 180, 180}});
  TestPlane<int32_t> weights = Uniform(kSize, kConfidentWeight);
  TestPlane8 map{kSize};
};

TEST(DisparityRefine, SnapsDepthToTheEdgesOfThePicture) {
  const PoolOwner pool = MakePool();
  FatObject scene;
  const BilateralSolverOwner solver(
      BilateralSolver_Create(pool.get(), scene.luma, scene.chroma, 24, 12, 4, 32));
  ASSERT_OK(scene.Refine(pool.get(), solver.get(), scene.guide));
  for (int x = 0; x < scene.map.width; ++x) {
    // Row 45 crosses the hole as well as both edges of the object. Columns 27 to 29 and 80 to 82
    // begin at 60 and must end near the wall's value, and the hole must end near 60.
    const bool near = FatObject::kObject.Contains({x, 45});
    EXPECT_NEAR(scene.map.At(x, 45), near ? 60 : 190, near ? 2 : 10) << x;
  }
  ExpectSurvivesOutOfMemory([&] { return scene.Refine(pool.get(), solver.get(), scene.guide); });
}

TEST(DisparityRefine, FillsHolesWithoutSolverOrGuideAndAtAnySize) {
  FatObject scene;
  ASSERT_OK(scene.Refine(nullptr, nullptr, {}));
  EXPECT_EQ(scene.map.At(52, 47), 60);
  // Column 28 lies in the part that is too wide. Without solver and guide nothing moves the edge,
  // so it keeps 60 while the hole is still filled.
  EXPECT_EQ(scene.map.At(28, 47), 60);

  for (Size size : kAwkwardSizes) {
    auto map = TestPlane8::Noise(size, 8);
    EXPECT_OK(DisparityRefine(nullptr, nullptr, PatchyImage(size, 9), Uniform(size, 1), map));
    EXPECT_TRUE(map.PaddingIntact());
  }
}

}  // namespace
}  // namespace lumiset
