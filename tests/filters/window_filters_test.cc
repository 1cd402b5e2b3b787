/*
 * Checks the window filters pixel by pixel against slow references that work straight from the
 * definition of each window. ExpectFilterGives runs a filter with the common signature over the
 * cases of ForEachCase and hands the source and a position to a reference, which walks its window
 * with ForEachOffset. Filters with another signature loop over the threadings themselves. The last
 * test turns to refused arguments and to failing allocations.
 */
#include <vector>

#include "filter_cases.h"
#include "filters/box.h"
#include "filters/gaussian.h"
#include "filters/masked_median.h"
#include "filters/median.h"
#include "filters/mirror_pad.h"
#include "filters/morphology.h"

namespace lumiset {
namespace {

using Filter = Status (*)(ParallelEngine*, int, ConstPlane8, Plane8);

// `expected(src, x, y)` is given the source of the current case, so one reference serves all sizes
// and threadings.
template <typename Expected>
void ExpectFilterGives(Filter filter, const Expected& expected) {
  ForEachCase([&](Threading t, Size size) {
    const TestPlane8 src = TestPlane8::Noise(size, 1);
    const TestPlane8 dst(size, 6);
    EXPECT_OK(filter(t.pool, t.bands, src, dst));
    EXPECT_TRUE(Matches(dst, [&](int x, int y) { return expected(src, x, y); }));
  });
}

// Calls `visit(dx, dy)` over a square.
template <typename Visit>
void ForEachOffset(int radius, const Visit& visit) {
  // Rows are the outer loop, so a caller that stores the samples gets them row by row.
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) visit(dx, dy);
  }
}

TEST(Gaussian, MatchesTheTwoDimensionalKernel) {
  // The taps are one-dimensional and a weight is the product of two of them, so the divisor is the
  // square of their sum: 1 + 2 + 1 = 4 gives 16, and the seven taps sum to 256, giving 65536.
  const struct {
    Filter filter;
    std::vector<int> taps;
    int divisor;
    bool centre_beyond_ends;  // a tap beyond the end of a row takes the centre pixel
  } cases[] = {{Gaussian3x3_Parallel, {1, 2, 1}, 16, false},
               {Gaussian5x5_Parallel, {1, 4, 6, 4, 1}, 256, false},
               {Gaussian7x7_Parallel, {8, 28, 56, 72, 56, 28, 8}, 65536, true}};
  for (const auto& c : cases) {
    const int radius = c.taps.size() / 2;
    ExpectFilterGives(c.filter, [&](ConstPlane8 src, int x, int y) {
      // Starting at half the divisor rounds to nearest: with 16, a weighted sum of 24 becomes 32 /
      // 16 = 2, while 23 becomes 31 / 16 = 1.
      int sum = c.divisor / 2;
      ForEachOffset(radius, [&](int dx, int dy) {
        // Applies to columns alone; rows beyond the image still clamp. At x = 1 and dx = -3 the
        // sample comes from column 1, where clamping would take column 0.
        const bool takes_centre = c.centre_beyond_ends && (x + dx < 0 || x + dx >= src.width);
        sum += c.taps[radius + dx] * c.taps[radius + dy] *
               Clamped(src, takes_centre ? x : x + dx, y + dy);
      });
      return sum / c.divisor;
    });
  }
}

TEST(Box, ScalesTheClampedWindowByItsTruncatedReciprocal) {
  // BoxFilter_Parallel takes a radius and no band count, so it does not fit Filter and needs its
  // own loop.
  ForEachThreading([](Threading t) {
    for (const Size size : {Size{1, 1}, {3, 7}, {45, 34}}) {
      // Bright, so that a sum that is too narrow overflows.
      const TestPlane8 noise = TestPlane8::Noise(size, 1);
      // Columns below 25 are raised to at least 240; the rest keep the plain noise, so the wide
      // image also has a step in brightness.
      const TestPlane8 src =
          TestPlane8::Of(size, [&](int x, int y) { return noise.At(x, y) | (x < 25 ? 0xF0 : 0); });
      // Radius 130 makes the window far larger than the narrow images, so nearly all of its
      // samples are clamped ones.
      for (int radius : {0, 1, 2, 3, 4, 5, 6, 7, 8, size.width < 10 ? 130 : 20}) {
        const TestPlane8 dst(size);
        EXPECT_OK(BoxFilter_Parallel(t.pool, src, dst, radius));
        EXPECT_TRUE(Matches(
            dst,
            [&](int x, int y) {
              int sum = 0;
              ForEachOffset(radius, [&](int dx, int dy) { sum += Clamped(src, x + dx, y + dy); });
              // The reciprocal is truncated to 22 fractional bits and the product rounded. Large
              // windows lose brightness by it: at radius 130 the reciprocal is 4194304 / 68121 =
              // 61, and a window full of 255 gives 253. The product never exceeds 255 * 4194304,
              // so an int holds it.
              return (sum * (4194304 / ((2 * radius + 1) * (2 * radius + 1))) + 2097152) >> 22;
            }))
            << "radius " << radius;
      }
    }
  });
}

TEST(Morphology, TakesTheExtremumOfTheClippedWindow) {
  const struct {
    Filter dilate;
    Filter erode;
    // A row at dy spans -reach to reach. No reach grows away from the centre row, so a clamped
    // sample is already inside the window and clamping gives the same extremum as clipping.
    std::vector<int> reach;  // of each row of the window
  } cases[] = {
      {MaxFilter3x3_Parallel, MinFilter3x3_Parallel, {1, 1, 1}},
      {MaxFilter7x7_Parallel, MinFilter7x7_Parallel, {3, 3, 3, 3, 3, 3, 3}},
      {MaxFilterRound9x9_Parallel, MinFilterRound9x9_Parallel, {0, 3, 3, 4, 4, 4, 3, 3, 0}}};
  for (const auto& c : cases) {
    const int radius = c.reach.size() / 2;
    // Complementing turns a minimum into a maximum, so one loop checks both filters: 10 and 200
    // become 245 and 55, the larger is 245, and 245 ^ 255 is 10 again. It also lets `best` start
    // from 0 in both cases.
    for (const int invert : {0, 255}) {
      ExpectFilterGives(invert ? c.erode : c.dilate, [&](ConstPlane8 src, int x, int y) {
        int best = 0;
        ForEachOffset(radius, [&](int dx, int dy) {
          if (std::abs(dx) > c.reach[radius + dy]) return;
          best = std::max(best, Clamped(src, x + dx, y + dy) ^ invert);
        });
        return best ^ invert;
      });
    }
  }
}

// Takes its own copy because nth_element reorders it. The list must not be empty; an odd count has
// an exact middle.
uint8_t MedianOf(std::vector<uint8_t> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

uint8_t SquareMedian(ConstPlane8 src, int x, int y, int radius) {
  // Sized to the number of offsets that ForEachOffset visits, so the iterator below ends exactly
  // at the end.
  std::vector<uint8_t> values(size_t(2 * radius + 1) * (2 * radius + 1));
  auto value = values.begin();
  ForEachOffset(radius, [&](int dx, int dy) { *value++ = Clamped(src, x + dx, y + dy); });
  return MedianOf(std::move(values));
}

TEST(Median, IsExactAtEverySize) {
  for (const TestPlane8& src :
       {TestPlane8::Noise({45, 36}, 1), Terraces({70, 9}, 2), Terraces({9, 20}, 60)}) {
    // Radius 0 is a window of one pixel, which must return the source unchanged.
    for (int radius : {0, 1, 2, 3, 4, 7, 8}) {
      // Depends on the source and radius alone, so this slow plane is built once and shared by the
      // threadings.
      const TestPlane8 expected =
          TestPlane8::Of(src.size(), [&](int x, int y) { return SquareMedian(src, x, y, radius); });
      ForEachThreading([&](Threading t) {
        const TestPlane8 dst(src.size(), 8);
        EXPECT_OK(Median_Parallel(t.pool, t.bands, src, dst, 2 * radius + 1));
        EXPECT_TRUE(SamePlanes(dst, expected) && dst.PaddingIntact()) << "radius " << radius;
      });
    }
  }
}

TEST(Median, SmallSupportsKeepTheirOwnBorders) {
  ExpectFilterGives(Median3x3_Parallel,
                    [](ConstPlane8 src, int x, int y) { return SquareMedian(src, x, y, 1); });
  // The cross mirrors its four neighbours at the borders, whereas the 3 x 3 median above clamps
  // them.
  const auto mirrored = [](ConstPlane8 src, int x, int y) {
    return src.At(MirrorIndex(x, src.width), MirrorIndex(y, src.height));
  };
  ExpectFilterGives(MedianCross5_Parallel, [&](ConstPlane8 src, int x, int y) {
    return MedianOf({src.At(x, y), mirrored(src, x - 1, y), mirrored(src, x + 1, y),
                     mirrored(src, x, y - 1), mirrored(src, x, y + 1)});
  });
  // The two neighbours follow different border rules: the right one is clamped, the lower one
  // mirrored.
  ExpectFilterGives(MedianCorner3_Parallel, [&](ConstPlane8 src, int x, int y) {
    return MedianOf({src.At(x, y), Clamped(src, x + 1, y), mirrored(src, x, y + 1)});
  });
}

TEST(Median, FiltersEachChannelAlone) {
  ForEachCase([](Threading t, Size size) {
    const auto src = TestPlane<Pixel3>::Noise(size, 1);
    const TestPlane<Pixel3> dst(size);
    EXPECT_OK(Median3x3ColSort_Parallel(t.pool, src, dst));
    // `channel` copies pixels into a new plane, so the padding of `dst` itself has to be checked
    // here.
    EXPECT_TRUE(dst.PaddingIntact());
    for (int c = 0; c < 3; ++c) {
      const auto channel = [&](Plane<Pixel3> image) {
        return TestPlane8::Of(size, [&](int x, int y) { return image.At(x, y).channel[c]; });
      };
      const TestPlane8 before = channel(src);
      EXPECT_TRUE(
          Matches(channel(dst), [&](int x, int y) { return SquareMedian(before, x, y, 1); }));
    }
  });
}

// Clear in stretches longer than a vector, and speckled elsewhere.
TestPlane8 PatchyMask(Size size) {
  const TestPlane8 noise = TestPlane8::Noise(size, 9);
  return TestPlane8::Of(size, [&](int x, int y) {
    // Stretches are 40 pixels long and start 7 pixels earlier on each row: row 0 is speckled in
    // columns 0 to 39 and clear in 40 to 79, row 1 is speckled up to column 32. Within a speckled
    // stretch the multiples of 3 are cleared too.
    return (x + 7 * y) / 40 % 2 == 0 && noise.At(x, y) % 3 != 0 ? noise.At(x, y) : 0;
  });
}

TEST(MaskedMedian, TouchesOnlySelectedPixelsWhoseWindowFits) {
  ForEachCase([](Threading t, Size size) {
    const TestPlane8 src = TestPlane8::Noise(size, 1, 0);
    for (int r : {3, 4}) {
      const auto fits = [&](int x, int y) {
        return Rect{r, r, size.width - r, size.height - r}.Contains({x, y});
      };
      const TestPlane8 mask = PatchyMask(size);
      const TestPlane8 full(size);
      EXPECT_OK(MaskedMedianFullRes_Parallel(t.pool, t.bands, src, full, mask, r));
      EXPECT_TRUE(Matches(full, [&](int x, int y) {
        // At full resolution the mask is a switch: a nonzero value selects the plain median,
        // whatever its size.
        return fits(x, y) && mask.At(x, y) ? SquareMedian(src, x, y, r) : kUnwritten;
      }));

      // One mask pixel stands for a 2 x 2 block of the image.
      const TestPlane8 half_mask = PatchyMask(size.Halved());
      const TestPlane8 half(size);
      EXPECT_OK(MaskedMedianHalfRes_Parallel(t.pool, t.bands, src, half, half_mask, r));
      EXPECT_TRUE(Matches(half, [&](int x, int y) -> int {
        // Pairs from the even column at or after r, as long as the pair starts that far from the
        // right; of the last pair only a pixel whose window fits.
        const int pair = x & ~1, margin = (r + 1) & ~1;
        // With r = 4 and width 21 the last pair starts at 16, and of it only column 16 has a
        // fitting window. With r = 3 the margin is 4, so column 3 stays unwritten although its
        // window fits.
        const bool walked = pair >= margin && pair < size.width - margin;
        const int w = walked && fits(x, y) ? half_mask.At(x / 2, y / 2) : 0;
        if (w == 0) return kUnwritten;
        const int median = SquareMedian(src, x, y, r);
        // With a pool the mask value is a weight against what the target held before; without one
        // the median replaces it. Dividing by 256 means that even weight 255 falls short: a median
        // of 200 gives 51128 >> 8 = 199.
        return t.pool ? ((255 - w) * kUnwritten + w * median + 128) >> 8 : median;
      }));
    }
  });
}

TEST(WindowFilters, ReportFailuresOnAPoolToo) {
  ForEachThreading([](Threading t) {
    const TestPlane8 src = TestPlane8::Noise({20, 5}, 1);
    const TestPlane8 dst(src.size());
    // The size is the side of the window, not the radius. 13 is refused although it is odd and
    // below the 17 accepted above, so the accepted sizes have gaps.
    for (int size : {-1, 0, 2, 13}) {
      EXPECT_EQ(Median_Parallel(t.pool, t.bands, src, dst, size), Status::kInvalidArgument);
    }
    EXPECT_EQ(Median3x3_Parallel(t.pool, t.bands, {}, {}), Status::kInvalidArgument);
    EXPECT_EQ(BoxFilter_Parallel(t.pool, src, dst, -1), Status::kInvalidArgument);
    // A refused call must leave the target alone. This has to come before the calls below, which
    // do write to it.
    EXPECT_TRUE(Matches(dst, [](int, int) { return kUnwritten; }));

    // Returning at the first error ends the sequence where an allocation failed and passes that
    // status on.
    ExpectSurvivesOutOfMemory([&] {
      RETURN_IF_ERROR(Gaussian5x5_Parallel(t.pool, t.bands, src, dst));
      RETURN_IF_ERROR(BoxFilter_Parallel(t.pool, src, dst, 2));
      RETURN_IF_ERROR(MinFilter7x7_Parallel(t.pool, t.bands, src, dst));
      return Median_Parallel(t.pool, t.bands, src, dst, 7);
    });
  });
}

}  // namespace
}  // namespace lumiset
