// The transitions between sharp and blurred, and the grain.
#include <cmath>
#include <numeric>

#include "dof/compose/grain.h"
#include "dof/compose/noise.h"
#include "dof/compose/transition.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// A plane with the same value everywhere.
TestPlane8 Even(Size size, int value) {
  return TestPlane8::Of(size, [&](int, int) { return value; });
}

// The root of the mean square difference from `centre`.
double Deviation(ConstPlane8 plane, int centre) {
  double sum = 0;
  for (int y : plane.Rows()) {
    for (int x = 0; x < plane.width; ++x) sum += std::pow(plane.At(x, y) - centre, 2);
  }
  return std::sqrt(sum / plane.size().Area());
}

TEST(Transition, MarksOnlyARiseOutOfFocus) {
  // The rise has to exceed the threshold of 10, so 5 to 15 is left alone and 5 to 16 is marked. It
  // also has to start below 20: 19 to 30 counts, while 20 to 200 does not.
  for (const auto& [low, high, marked] :
       {std::array{19, 30, 255}, {20, 200, 0}, {5, 15, 0}, {5, 16, 255}}) {
    TestPlane8 mask({40, 1});
    ASSERT_OK(DofLayer_TransitionMask_Parallel(nullptr, Even({40, 1}, low), Even({40, 1}, high),
                                               mask, 10));
    EXPECT_TRUE(SamePlanes(mask, Even({40, 1}, marked)));
  }
}

TEST(Transition, BlursOnlyMarkedInnerPixels) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 3));
  for (Size size : kAwkwardSizes) {
    // A const plane still lets its pixels be written, as only the handle is const; ConstPlane8 is
    // the view for reading. The 7 shows which pixels the filter left alone.
    const TestPlane8 src = TestPlane8::Noise(size, 1), out = Even(size, 7);
    const auto mask = TestPlane8::Of(size, [](int x, int y) { return (x + y) % 3; });
    ASSERT_OK(DofLayer_MaskedGaussian3x3_Parallel(pool.get(), 16, src, out, mask));
    EXPECT_TRUE(SamePlanes(
        out, TestPlane8::Of(size, [&](int x, int y) {
          // Any mask value but zero marks a pixel, here 1 and 2. The outermost rows and columns
          // keep their value even when marked, as their neighbourhood is incomplete.
          if (!mask.At(x, y) || !Rect{1, 1, size.width - 1, size.height - 1}.Contains({x, y}))
            return 7;
          int sum = 8;
          // Naming the middle offset twice gives the weights 1, 2, 1 in each direction, 16 in all,
          // and the 8 that the sum starts from rounds to nearest.
          for (int v : {-1, 0, 0, 1}) {
            for (int u : {-1, 0, 0, 1}) sum += src.At(x + u, y + v);
          }
          return sum / 16;
        })));
  }
}

TEST(Transition, TheSharpPictureFadesOutAsTheLevelRises) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 3));
  const Size size = {202, 38};
  // The left 40 columns have one level along each row, and the others change at every pixel, so
  // both even and mixed stretches are met.
  const auto levels =
      TestPlane8::Of(size.Halved(), [](int x, int y) { return x < 40 ? y : (x + y) % 20; });
  const TestPlane8 sharp = TestPlane8::Noise(size, 1), rendered = TestPlane8::Noise(size, 2);
  // Each entry holds a base, the level where the fade begins and the level where the rendered
  // picture takes over, all for a scale of 4.5.
  for (const auto& fade : {std::array{0, 1, 6}, {9, 4, 13}}) {
    const int base = fade[0], low = fade[1], high = fade[2];
    // The sharp picture is laid over the rendered one in place, so the output has to start as a
    // copy of it.
    const TestPlane8 out = TestPlane8::CopyOf(rendered);
    ASSERT_OK(DofLayer_RestoreSharp_Parallel(pool.get(), 8, sharp, levels, base, 4.5f, out));
    EXPECT_TRUE(SamePlanes(out, TestPlane8::Of(size, [&](int x, int y) -> int {
                             const int level = levels.At(x / 2, y / 2);
                             if (level >= high) return rendered.At(x, y);
                             // Level 1 is sharp even where the fade begins at 1, though the mix
                             // below would already take in a sixth of the rendered pixel.
                             if (level < std::max(low, 2)) return sharp.At(x, y);
                             // The two shares add up to high + 1 - low, and the division is done
                             // by a 20 bit reciprocal. Between 4 and 13, level 8 takes 5 parts of
                             // each: sharp 100 and rendered 200 make 1500, times 104857 and
                             // rounded, which gives 150.
                             const int mix = (high - level) * sharp.At(x, y) +
                                             (level + 1 - low) * rendered.At(x, y);
                             return (mix * ((1 << 20) / (high + 1 - low)) + (1 << 19)) >> 20;
                           })));
    EXPECT_TRUE(out.PaddingIntact());
  }
}

TEST(Noise, HasTheDeviationAndDensityAskedFor) {
  const struct {
    Size size;
    float sigma, density, deviation;
  } cases[] = {{{300, 100}, 3, 0, 3},
               {{300, 100}, 20, 0, 19.7f},
               {{300, 100}, 8, 0.75f, 4},
               {{300, 100}, 1e-6f, 0, 0},
               {{9000, 2}, 3, 0, 3}};
  // Density is the share of pixels left without noise, so 0.75 at a sigma of 8 leaves 8 *
  // sqrt(0.25) = 4. The tolerance is a share of the deviation, so the tiny sigma has to leave the
  // plane exactly at kNoNoise.
  for (const auto& c : cases) {
    TestPlane8 noise(c.size);
    // The seeds are two bytes for each row of noise.
    NoiseSource(c.sigma, c.density)
        .Draw(TestPlane8::Noise({2, c.size.height}, 1), noise, noise.Rows());
    EXPECT_NEAR(Deviation(noise, kNoNoise), c.deviation, c.deviation * 0.05);
  }
}

// A row as wide as both tables starts each at its beginning, which is fixed. The second density
// spares only the pixel whose chance, 849, lies below its threshold of 1000.
TEST(Noise, TheTablesOpenWithTheirFixedValues) {
  constexpr Size kSize = {32768, 1};
  for (const auto& [density, opening] : {std::pair{0.0f, std::vector{128, 139, 133, 122, 136}},
                                         {1000 / 32767.0f, {128, 128, 133, 122, 136}}}) {
    TestPlane8 noise(kSize);
    // Without a density the row shows the bare values. With the second one only the second pixel
    // changes, from 139 to 128, which stands for no noise.
    NoiseSource(8, density).Draw(TestPlane8::Noise({2, 1}, 1), noise, noise.Rows());
    EXPECT_EQ(std::vector<int>(noise.Row(0), noise.Row(0) + 5), opening);
  }
}

// A band's grain depends on its own rows only, so that it cannot depend on the threads.
TEST(Noise, ARowFollowsItsSeedsAndABandItsFirstRow) {
  constexpr Size kSize = {200, 40};
  constexpr RowRange kBands[] = {{0, 20}, {20, 40}};
  const NoiseSource source(3, 0.5f);
  const auto draw = [&](ConstPlane8 seeds) {
    TestPlane8 noise(kSize);
    // The cut into bands is part of the result, so the same bands are drawn each time.
    for (RowRange band : kBands) source.Draw(seeds, noise, band);
    return noise;
  };
  const auto changed_rows = [](ConstPlane8 a, ConstPlane8 b) {
    std::vector<int> rows;
    for (int y : a.Rows()) {
      if (!SamePlanes(a.CropRows({y, y + 1}), b.CropRows({y, y + 1}))) rows.push_back(y);
    }
    return rows;
  };
  const TestPlane8 seeds = TestPlane8::Noise({2, kSize.height}, 4);
  const TestPlane8 noise = draw(seeds);
  EXPECT_TRUE(SamePlanes(draw(seeds), noise));

  for (int seed : {0, 1}) {
    // Flipping the lowest bit changes one seed, and flipping it again restores it for the next
    // round.
    seeds.At(seed, 5) ^= 1;
    EXPECT_EQ(changed_rows(draw(seeds), noise), std::vector<int>{5});
    seeds.At(seed, 5) ^= 1;
  }
  // Row 20 opens the second band, so its seed reaches all the rows from 20 to 39, while the first
  // band stays as it was.
  seeds.At(0, 20) ^= 1;
  std::vector<int> second_band(20);
  std::iota(second_band.begin(), second_band.end(), 20);
  EXPECT_EQ(changed_rows(draw(seeds), noise), second_band);
}

// The left half is in focus, and the right half blurred.
class GrainTest : public testing::Test {
 protected:
  static constexpr Size kSize = {64, 48};
  static constexpr Rect kLeft = {0, 0, 32, 48}, kRight = {32, 0, 64, 48};

  TestPlane8 Grained(const GrainSettings& settings, bool full_size_noise = false) {
    TestPlane8 out = Even(kSize, 90);
    EXPECT_OK(GrainFilter(kProcessHeap, pool_.get(), settings,
                          {source_, levels_, mask_, 3, full_size_noise}, out));
    EXPECT_TRUE(out.PaddingIntact());
    return out;
  }

  PoolOwner pool_{ParallelEngine_Create(kProcessHeap, 3)};
  TestPlane8 source_ = Even(kSize, 100);
  TestPlane8 levels_ = TestPlane8::Of(kSize.Halved(), [](int x, int) { return x < 16 ? 1 : 2; });
  TestPlane8 mask_ = Even(kSize.Halved(), 0);
};

TEST_F(GrainTest, FaintDetailReturnsToBlurredAndMaskedPixels) {
  // Only differences of up to 3 from the surroundings count as grain: 103 adds 3 and 97 takes 3
  // away, while 104 is real detail and adds nothing. The pixel at (10, 10) is in focus and
  // unmasked, so it keeps its 90.
  source_.At(10, 10) = source_.At(10, 30) = source_.At(50, 10) = 103;
  source_.At(50, 20) = 97;
  source_.At(50, 30) = 104;
  // Half of (10, 30), which lies in the focused half and gets its detail back through the mask
  // alone.
  mask_.At(5, 15) = 1;
  const TestPlane8 expected = Even(kSize, 90);
  expected.At(10, 30) = expected.At(50, 10) = 93;
  expected.At(50, 20) = 87;
  EXPECT_TRUE(SamePlanes(Grained({.mode = kSourceDetailGrain}), expected));
}

TEST_F(GrainTest, SyntheticGrainIsRepeatableAndKeepsToItsRegion) {
  for (bool full_size : {false, true}) {
    const TestPlane8 everywhere = Grained({.mode = kSyntheticGrain}, full_size);
    const double unsmoothed = Deviation(everywhere.Crop(kLeft), 90);
    EXPECT_GT(unsmoothed, 2);
    // This is a separate run, so its agreement with the first on the right half also shows that
    // the grain repeats.
    const TestPlane8 limited = Grained({.mode = kSyntheticGrain, .everywhere = false}, full_size);
    EXPECT_EQ(Deviation(limited.Crop(kLeft), 90), 0);
    EXPECT_TRUE(SamePlanes(limited.Crop(kRight), everywhere.Crop(kRight)));
    for (int smoothing : {1, 2, 3}) {
      const double smoothed = Deviation(
          Grained({.mode = kSyntheticGrain, .noise_smoothing = smoothing}, full_size), 90);
      // Smoothing has to weaken the grain without wiping it out.
      EXPECT_GT(smoothed, 0.5);
      EXPECT_LT(smoothed, 0.8 * unsmoothed);
    }
  }
}

TEST_F(GrainTest, SettingsOutOfRangeAddNothing) {
  // Gives the source detail that could return, since an even source would pass whatever the
  // settings did.
  FillWithNoise(source_, 1);
  // Bad settings are no error: the filter still reports success and leaves the output alone. NAN
  // is a case of its own because every ordered comparison with it is false.
  const GrainSettings cases[] = {{.mode = 3},
                                 {.mode = 1, .box_radius = -1},
                                 {.mode = 2, .sigma = 21},
                                 {.mode = 2, .sigma = NAN},
                                 {.mode = 2, .density = -1}};
  for (const GrainSettings& settings : cases) EXPECT_EQ(Deviation(Grained(settings), 90), 0);
}

}  // namespace
}  // namespace lumiset
