// Census codes and their costs, against plain references.

#include <bit>

#include "depth_map_estimator/census/census_cost.h"
#include "depth_map_estimator/census/census_transform.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// At 7 x 7 the inside test leaves the single pixel (3, 3), the smallest case with a code to
// compare; 8 x 9 leaves two columns by three rows.
constexpr Size kCodeSizes[] = {{7, 7}, {8, 9}, {17, 12}, {40, 31}};

// The zero is the row padding. Rows must be packed because the tests pass the width to
// CensusOffsets_For and index image data by y * width.
TestPlane8 PackedNoise(Size size, uint32_t seed) { return TestPlane8::Noise(size, seed, 0); }

// The codes of value(x, y), in packed rows as the costs read them.
template <typename Value>
TestPlane<uint32_t> PackedCodes(Size size, const Value& value) {
  TestPlane<uint32_t> codes(size, 0);
  for (int y : codes.Rows()) {
    for (int x = 0; x < size.width; ++x) codes.At(x, y) = value(x, y);
  }
  return codes;
}

// The code of (x, y) from a direct sum of its window.
uint32_t ReferenceCode(ConstPlane8 image, int x, int y) {
  // The division by 25 below rounds down and the comparison takes equality: a sum of 60 gives the
  // threshold 2, so a pixel of 2 sets its bit though the mean is 2.4. The caller keeps (x, y) at
  // least 2 pixels from each side.
  int sum = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) sum += image.At(x + dx, y + dy);
  }
  uint32_t code = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    // Each step shifts the earlier bits up, so the top left pixel ends in bit 24 and the bottom
    // right one in bit 0.
    for (int dx = -2; dx <= 2; ++dx) code = code << 1 | (image.At(x + dx, y + dy) >= sum / 25);
  }
  return code;
}

TEST(CensusTransform, MatchesDirectSumsInsideAndIsZeroBeyond) {
  for (Size size : kCodeSizes) {
    SCOPED_TRACE(testing::PrintToString(size));
    const TestPlane8 image = PackedNoise(size, size.width);
    TestPlane<uint32_t> codes(size, 0);
    ASSERT_OK(Census_Transform(kProcessHeap, image, CensusOffsets_For(size.width), codes));
    for (int y : image.Rows()) {
      for (int x = 0; x < size.width; ++x) {
        // The window reaches only 2 pixels, but the margin is 3. In an integral image that
        // includes its own pixel, the sum over x - 2 to x + 2 is a difference of entries x + 2 and
        // x - 3, hence x >= 3.
        const bool inside = x >= 3 && y >= 3 && x < size.width - 3 && y < size.height - 3;
        ASSERT_EQ(codes.At(x, y), inside ? ReferenceCode(image, x, y) : 0u) << x << "," << y;
      }
    }

    // The row kernel writes only the rows whose windows and one more row lie inside.
    TestPlane<uint32_t> integral(size, 0);
    Census_IntegralImage(image, integral);
    // Codes use 25 bits and the marker has higher bits set, so no code can be mistaken for an
    // untouched entry.
    constexpr uint32_t kMarker = 0xDEADBEEF;
    // The plane still holds the right codes from the full transform. Without this refill, a kernel
    // that wrote nothing would pass.
    FillPlane(Plane<uint32_t>(codes), kMarker);
    Census_TransformRows(image, integral, CensusOffsets_For(size.width), codes, image.Rows());
    for (int y : image.Rows()) {
      const bool written = y >= 3 && y < size.height - 3;
      for (int x = 0; x < size.width; ++x) {
        const bool inside = written && x >= 3 && x < size.width - 3;
        // Rows outside the range keep the marker, while a written row has zeros in its first and
        // last three columns.
        const uint32_t expected = !written ? kMarker : inside ? ReferenceCode(image, x, y) : 0u;
        ASSERT_EQ(codes.At(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(CensusIntegralImage, SumsEverythingAboveAndLeft) {
  const Size size = {13, 9};
  const TestPlane8 image = PackedNoise(size, 4);
  TestPlane<uint32_t> integral(size, 0);
  Census_IntegralImage(image, integral);
  for (int y : image.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      uint32_t sum = 0;
      for (int v = 0; v <= y; ++v) {
        // Both bounds are inclusive: entry (x, y) counts its own pixel, and entry (0, 0) is the
        // first pixel, not zero.
        for (int u = 0; u <= x; ++u) sum += image.At(u, v);
      }
      ASSERT_EQ(integral.At(x, y), sum) << x << "," << y;
    }
  }
}

TEST(CensusTransform, SetsEveryBitOfAConstantImage) {
  // The sum is 25 * 77 = 1925 and the threshold 77, which each pixel equals, so all 25 bits are
  // set. Pixel (2, 4) has its whole window in the image but lies in the margin of 3, so its code
  // is 0.
  const auto image = TestPlane8::Of({9, 9}, [](int, int) { return 77; });
  TestPlane<uint32_t> codes({9, 9}, 0);
  ASSERT_OK(Census_Transform(kProcessHeap, image, CensusOffsets_For(9), codes));
  EXPECT_EQ(codes.At(4, 4), (1u << 25) - 1);
  EXPECT_EQ(codes.At(2, 4), 0u);
}

TEST(CensusTransform, LeavesTheCodesWithoutMemory) {
  const TestPlane8 image = PackedNoise({12, 12}, 1);
  // Pixel (6, 6) lies inside the margins of a 12 x 12 image, where a transform that went ahead
  // would replace the 5.
  auto codes = TestPlane<uint32_t>::Of({12, 12}, [](int, int) { return 5; });
  YorvatTest_FailAllocation(1);
  EXPECT_EQ(Census_Transform(kProcessHeap, image, CensusOffsets_For(12), codes),
            Status::kOutOfMemory);
  YorvatTest_FailAllocation(0);
  EXPECT_EQ(codes.At(6, 6), 5u);
}

TEST(CensusTransform, OtherFormsFollowTheirBitOrders) {
  const Size size = {11, 10};
  const TestPlane8 image = PackedNoise(size, 9);
  const CensusOffsets offsets = CensusOffsets_For(size.width);
  TestPlane<uint32_t> direct(size, 0), exact(size, 0), centre(size, 0), clipped(size, 0);
  Census_TransformDirect(image, {5, 5}, direct);
  ASSERT_OK(Census_TransformExact(kProcessHeap, image, {5, 5}, offsets, exact));
  Census_TransformCentre(image, {2, 2}, offsets, centre);
  Census_TransformClipped(image, 2, clipped);
  // These forms are compared from 2 pixels inwards, as far as the window itself allows, not from 3
  // as above.
  for (int y = 2; y < size.height - 2; ++y) {
    for (int x = 2; x < size.width - 2; ++x) {
      int sum = 0;
      for (int i = 0; i < kCensusArea; ++i) sum += image.data[y * size.width + x + offsets[i]];
      uint32_t want_direct = 0, want_exact = 0, want_centre = 0, want_clipped = 0;
      const uint8_t middle = image.At(x, y);
      for (int i = 0; i < kCensusArea; ++i) {
        const uint8_t v = image.data[y * size.width + x + offsets[i]];
        // Multiplying the pixel instead of dividing the sum keeps the fraction of the mean, and
        // equality leaves the bit clear, unlike in ReferenceCode. Here offset i owns bit i, so the
        // first offset is the lowest bit.
        if (v * kCensusArea > sum) want_direct |= 1u << i;
        // The first offset goes to the top. The last offset is left out, and the lowest bit is
        // added after the loop from the middle pixel instead.
        if (i < kCensusArea - 1) want_exact = want_exact << 1 | (v * kCensusArea > sum);
        // The centre is skipped only after the two mean-based codes have used it; the codes
        // relative to the centre have no bit for it.
        if (offsets[i] == 0) continue;
        // The two codes look in opposite directions: this one marks darker neighbours and the
        // clipped one brighter, and equal neighbours are 0 in both.
        want_centre = want_centre << 1 | (v < middle);
        want_clipped = want_clipped << 1 | (v > middle);
      }
      want_exact = want_exact << 1 | (middle * kCensusArea > sum);
      ASSERT_EQ(direct.At(x, y), want_direct);
      ASSERT_EQ(exact.At(x, y), want_exact);
      ASSERT_EQ(centre.At(x, y), want_centre);
      ASSERT_EQ(clipped.At(x, y), want_clipped);
    }
  }
  EXPECT_EQ(exact.At(1, 5), 0u);
  // At a corner the clipped window has 8 pixels besides the centre.
  EXPECT_LT(clipped.At(0, 0), 1u << 8);
}

TEST(CensusHamming, CountsDifferingBits) {
  EXPECT_EQ(Census_Hamming(0, 0), 0);
  EXPECT_EQ(Census_Hamming(0x1FFFFFF, 0), 25);
  EXPECT_EQ(Census_Hamming(0xF0, 0x0F), 8);
  // The count covers all 32 bits of the word, not just the 25 that a code uses.
  EXPECT_EQ(Census_Hamming(~0u, 0), 32);
}

// The cost of coarse pixel (c, r) at level k, from the description of the cost.
int ReferenceCost(Plane<const uint32_t> main, Plane<const uint32_t> aux, const CostLayout& layout,
                  int c, int r, int k) {
  // Level 0 is the largest disparity: with the range -6 to 10, level 0 is 10 and level 16 is -6.
  const int x = c * layout.scale, y = r * layout.scale, d = layout.range.max - k;
  const uint32_t m = main.At(x, y);
  const size_t count = main.size().Area();
  // The clamp applies to the index in the whole plane, not to the row. At width 40, pixel (4, 2)
  // with disparity 10 has index 74, which is (34, 1) at the end of the row above.
  const auto at = [&](ptrdiff_t i) {
    return aux.data[std::clamp<ptrdiff_t>(i, 0, ptrdiff_t(count) - 1)];
  };
  int h[3];
  // At even rotations the disparity runs along the row and the two extra codes come from the rows
  // above and below. At odd ones it runs along the column and they come from the left and right.
  if (layout.rotation % 2 == 0) {
    const ptrdiff_t p = ptrdiff_t{y} * main.width + x - d;
    h[0] = std::popcount(m ^ at(p));
    h[1] = std::popcount(m ^ at(p - main.width));
    h[2] = std::popcount(m ^ at(p + main.width));
  } else {
    // The row is held to those that have codes: for a height of 30, rows 3 to 26.
    const int q = std::clamp(y - d, 3, main.height - 4);
    h[0] = std::popcount(m ^ aux.At(x, q));
    h[1] = std::popcount(m ^ at(ptrdiff_t{q} * main.width + x - 1));
    h[2] = std::popcount(m ^ at(ptrdiff_t{q} * main.width + x + 1));
  }
  // The best of the three counts weighs four times: counts of 4, 7 and 10 give 21 + 12 = 33. With
  // 25-bit codes the cost is at most 150.
  return h[0] + h[1] + h[2] + 3 * std::min({h[0], h[1], h[2]});
}

TEST(CensusCost, MatchesThePlainSumAtEachRotation) {
  const Size size = {40, 30};
  const auto main =
      PackedCodes(size, [](int x, int y) { return (x * 2654435761u ^ y * 40503u) & 0x1FFFFFF; });
  const auto aux =
      PackedCodes(size, [](int x, int y) { return (x * 97u + y * 2246822519u) & 0x1FFFFFF; });
  for (int rotation = 0; rotation < 4; ++rotation) {
    for (int scale : {2, 3}) {
      SCOPED_TRACE(testing::Message() << rotation << " " << scale);
      const CostLayout layout = {scale, rotation, {-6, 10}};
      const Size grid = {size.width / scale, size.height / scale};
      // The fill of 999 is above any possible cost, so an entry that was never written fails,
      // including those of the edge rows that must be 0.
      std::vector<uint16_t> volume(grid.Area() * layout.range.Count(), 999);
      const CostVolume costs = {volume.data(), grid, layout.range.Count()};
      CensusCost_Build(main, aux, layout, costs, false);
      for (int r = 0; r < grid.height; ++r) {
        for (int c = 0; c < grid.width; ++c) {
          for (int k = 0; k < costs.levels; ++k) {
            const bool edge = r == 0 || r == grid.height - 1;
            ASSERT_EQ(costs.At(c, r)[k], edge ? 0 : ReferenceCost(main, aux, layout, c, r, k))
                << c << "," << r << "," << k;
          }
        }
      }
    }
  }
}

TEST(CensusCost, ClampedFormStaysInsideTheCodes) {
  static constexpr Size size = {24, 20};
  const auto codes = PackedCodes(size, [](int x, int y) {
    const bool inside = x >= 3 && y >= 3 && x < size.width - 3 && y < size.height - 3;
    return inside ? 0x1FFFFFFu : 0u;
  });
  for (int rotation : {0, 3}) {
    // Coarse pixel (5, 5) is pixel (10, 10), and disparities of 20 and -20 lead to positions -10
    // and 30, outside the plane along either axis.
    const CostLayout layout = {2, rotation, {-20, 20}};
    const Size grid = {12, 10};
    std::vector<uint16_t> volume(grid.Area() * layout.range.Count());
    const CostVolume costs = {volume.data(), grid, layout.range.Count()};
    CensusCost_BuildClamped(codes, codes, layout, costs, {0, grid.height});
    // A main code of all ones meets only codes of all ones across the clamped baseline.
    EXPECT_EQ(costs.At(5, 5)[0], 0);
    EXPECT_EQ(costs.At(5, 5)[costs.levels - 1], 0);
  }
}

TEST(ColorCost, TakesTheAuxiliaryPixelToTheLeft) {
  const Size size = {10, 4};
  const auto main = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return Pixel3{{uint8_t(10 * x), 0, 0}};
  });
  const auto aux = TestPlane<Pixel3>::Of(size, [](int x, int) {
    return Pixel3{{uint8_t(10 * x + 60), 0, 0}};
  });
  // Levels rise with the disparity here, so level k is disparity k, the reverse of the census
  // costs.
  const CostLayout layout = {2, 0, {0, 9}};
  const Size grid = {5, 2};
  std::vector<uint16_t> volume(grid.Area() * 10);
  const CostVolume costs = {volume.data(), grid, 10};
  ColorCost_Build(main, aux, layout, costs);
  // Pixel (8, 0) against aux (8 - d, 0): colours 80 and 10 (8 - d) + 60, a mean difference of
  // |10 d - 60| / 3. Disparity 6 matches, and 9 reaches past the row's start.
  EXPECT_EQ(costs.At(4, 0)[6], 0);
  EXPECT_EQ(costs.At(4, 0)[0], 81);  // a difference of 20: round(128 (1 - e^-1))
  // Disparity 9 would need auxiliary column 8 - 9 = -1, which gets the fixed cost instead of a
  // pixel from elsewhere.
  EXPECT_EQ(costs.At(4, 0)[9], kNoColorCost);
  EXPECT_EQ(Color_MeanChannelDiff({{10, 20, 30}}, {{0, 0, 0}}), 20);
  // The channel differences are 2, 20 and 1, taken without sign.
  EXPECT_EQ(Color_MaxChannelDiff({{10, 20, 30}}, {{12, 0, 31}}), 20);
  EXPECT_EQ(Align_Up(17, 16), 32u);
  EXPECT_EQ(Align_Up(32, 16), 32u);
}

}  // namespace
}  // namespace lumiset
