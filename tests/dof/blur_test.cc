// The disks, the integral images and the layered blend, against sums taken pixel by pixel.
#include <opencv2/core.hpp>

#include <cmath>

#include "dof/blur/layer_blend.h"
#include "support/checks.h"
#include "support/images.h"

namespace lumiset {
namespace {

// The pixels of a disk, relative to its centre.
std::vector<Point> PixelsOfDisk(int radius) {
  // Corner offsets are folded as y * stride + x, and the 128 rows and 128 columns added here keep
  // them from being negative, so they unfold correctly while x and y stay within -128 to 127. A
  // corner at (-2, -3) is stored as -770; with 32896 added it becomes 32126, which is row 125 and
  // column 126, and so (-2, -3) again.
  constexpr int kStride = 256;
  const auto corner = [](int offset) {
    offset += 128 * kStride + 128;
    return Point{offset % kStride - 128, offset / kStride - 128};
  };
  std::vector<Point> pixels;
  for (const CornerOffsets& rect : DiskKernel_Build(kStride, radius).offsets) {
    // The bottom right corner is exclusive. A pixel covered by two rectangles is listed twice,
    // which is how the roundness test notices an overlap.
    const Point first = corner(rect.top_left), last = corner(rect.bottom_right);
    for (int y = first.y; y < last.y; ++y) {
      for (int x = first.x; x < last.x; ++x) pixels.push_back({x, y});
    }
  }
  return pixels;
}

TEST(DiskKernel, IsRoundAndWithoutSpikes) {
  EXPECT_EQ(DiskKernel_Build(100, 1).area, 5);
  // 37 pixels lie within 3.5 of the centre, so (3, 1), at a distance of 3.16, belongs to the disk.
  EXPECT_EQ(DiskKernel_Build(100, 3).area, 37);
  for (int radius = 3; radius <= 35; ++radius) {
    SCOPED_TRACE(radius);
    const std::vector<Point> pixels = PixelsOfDisk(radius);
    EXPECT_EQ(DiskKernel_Build(100, radius).area, std::ssize(pixels));
    for (int y = -radius; y <= radius; ++y) {
      // A row may be empty or hold two pixels or more, but a lone pixel would be a spike.
      EXPECT_NE(std::count_if(pixels.begin(), pixels.end(), [&](Point p) { return p.y == y; }), 1);
      for (int x = -radius; x <= radius; ++x) {
        const auto covered = std::count(pixels.begin(), pixels.end(), Point{x, y});
        const double distance = std::hypot(x, y);
        // Pixels between radius - 0.1 and radius + 0.5 may go either way, as (3, 0) may at radius
        // 3. Nearer ones must be covered exactly once, farther ones not at all.
        ASSERT_GE(covered, distance < radius - 0.1 ? 1 : 0) << x << ' ' << y;
        ASSERT_LE(covered, distance > radius + 0.5 ? 0 : 1) << x << ' ' << y;
      }
    }
  }
}

constexpr int kBase = 6;
constexpr float kScale = 7.3f;

// Flat stretches, slopes and jumps, from below the base to above the top layer.
int LevelPattern(int x, int y) {
  // The slope climbs one level in three columns, so a run of four pixels differs by at most 1
  // unless the slope wraps at 60. The other 20 columns of each 50 jump by 37 modulo 64 and are
  // never flat.
  return x % 50 < 30 ? (x / 3 + 5 * y) % 60 : (x * 37 + y * 11) % 64;
}

// Holds one picture with everything the blends read, and works out the expected pixels from the
// plain planes. The expectations take only the disk shapes and the number of chroma disks from the
// code under test, never its sums.
struct BlurFixture {
  BlurFixture(Size size, int layers, int max_weight)
      : luma(TestPlane8::Noise(size, 1)),
        chroma(TestPlane<ChromaPair>::Noise(size.Halved(), 2)),
        weights(TestPlane<int16_t>::Of(
            size,
            [&](int x, int y) {
              // Columns 41 to 55 weigh nothing. They are 15 wide, so even a disk of radius 6 fits
              // inside and meets a total weight of zero.
              return x > 40 && x < 56 ? 0 : max_weight - (x * 31 + y * 17) % (max_weight / 2);
            })),
        levels(TestPlane8::Of(size, LevelPattern)),
        flatness({size.width / 4 + 1, size.height}),
        mask(TestPlane8::Of(size, [](int x, int y) { return (x + y) % 7 < 2; })) {
    EXPECT_OK(integrals.Allocate(size, layers, layers / 2));
    EXPECT_OK(
        DofRenderer_BuildIntegrals(kProcessHeap, pool.get(), luma, chroma, weights, integrals));
    EXPECT_OK(DofLayer_LevelFlatness_Parallel(pool.get(), 8, levels, flatness));
    // Kernel offsets are tied to the stride of the integral image they are used on, so the banks
    // can be built only once the images are allocated.
    DiskKernelBank_Build(integrals.luma.Stride(), 2 * layers + 1, luma_bank);
    DiskKernelBank_Build(integrals.chroma.Stride(), layers / 2 * 2 + 1, chroma_bank);
    DofLayer_KernelOffsetTables(luma_bank, layers, luma_tables);
    DofLayer_KernelOffsetTables(chroma_bank, static_cast<int>(chroma_bank.size()), chroma_tables);
    for (int radius = 1; radius <= layers; ++radius) disks.push_back(PixelsOfDisk(radius));
  }

  bool InFlatRuns(int x, int y) const {
    // Flatness is decided for eight pixels at once: both runs of four must stay within 1 of their
    // rounded mean. The run 10, 11, 11, 13 has the mean 11 and fails at 13. Columns after the last
    // whole block of eight are never flat.
    const int start = x / 8 * 8;
    if (start + 8 > levels.width) return false;
    for (const uint8_t* run : {&levels.At(start, y), &levels.At(start + 4, y)}) {
      const int mean = (run[0] + run[1] + run[2] + run[3] + 2) / 4;
      if (std::any_of(run, run + 4, [&](int v) { return std::abs(v - mean) > 1; })) return false;
    }
    return true;
  }

  float Place(int x, int y) const {
    // The position in the stack of layers, not yet clamped: level 20 gives 14 / 7.3, or 1.918. In
    // a flat block, the first pixel of each run of four speaks for all four.
    return (1 / kScale) *
           static_cast<float>(levels.At(InFlatRuns(x, y) ? x / 4 * 4 : x, y) - kBase);
  }

  int LumaLayer(int layer, int x, int y) const {
    if (layer == 0) return luma.At(x, y);
    int64_t sum = 0, weight = 0;
    for (Point p : disks[layer - 1]) {
      // Pixels outside the picture are missing from both sums, so the mean near a border is taken
      // over what remains of the disk.
      if (!Rect::Of(luma.size()).Contains({x + p.x, y + p.y})) continue;
      weight += weights.At(x + p.x, y + p.y);
      sum += weights.At(x + p.x, y + p.y) * luma.At(x + p.x, y + p.y);
    }
    return weight ? sum / weight : 0;
  }

  int ExpectedLuma(int x, int y, bool masked, int pixel_bits, int run_bits) const {
    // Clamping to the number of disks makes the fraction zero at the top, so the layer above the
    // last one is never asked for.
    const float place = std::clamp<float>(Place(x, y), 0, disks.size());
    const bool flat = InFlatRuns(x, y);
    // In a flat run the mask counts for all four pixels if its first or last one is set. An
    // unmasked pixel drops its fraction and shows the lower layer alone.
    const bool blends =
        !masked || (flat ? mask.At(x / 4 * 4, y) || mask.At(x / 4 * 4 + 3, y) : mask.At(x, y));
    const int layer = static_cast<int>(place), one = 1 << (flat ? run_bits : pixel_bits);
    // The fraction is cut off, not rounded. At 14 bits, 1.918 becomes layer 1 and 15037 of 16384;
    // with layers of 100 and 60 the blend is 63.
    const int fraction = blends ? static_cast<int>((place - layer) * one) : 0;
    if (fraction == 0) return LumaLayer(layer, x, y);
    return ((one - fraction) * LumaLayer(layer, x, y) + fraction * LumaLayer(layer + 1, x, y) +
            one / 2) /
           one;
  }

  ChromaPair ExpectedChroma(int x, int y) const {
    // Chroma has half the sides of luma, so its level is read at twice the coordinates. It takes
    // the lower layer without blending.
    const int layer = std::clamp<int>(Place(2 * x, 2 * y), 0, chroma_bank.size());
    if (layer == 0) return chroma.At(x, y);
    int64_t first = 0, second = 0, total = 0;
    for (Point p : disks[layer - 1]) {
      // Unlike luma, chroma mirrors the picture at its borders without repeating the edge pixel,
      // so column -1 reads column 1.
      const int u = cv::borderInterpolate(x + p.x, chroma.width, cv::BORDER_REFLECT_101);
      const int v = cv::borderInterpolate(y + p.y, chroma.height, cv::BORDER_REFLECT_101);
      const int16_t *top = &weights.At(2 * u, 2 * v), *bottom = &weights.At(2 * u, 2 * v + 1);
      // The weights have the size of luma, so a chroma pixel takes the rounded mean of its two by
      // two block.
      const int weight = (top[0] + top[1] + bottom[0] + bottom[1] + 2) / 4;
      total += weight;
      first += weight * chroma.At(u, v).first;
      second += weight * chroma.At(u, v).second;
    }
    return total ? ChromaPair{uint8_t(first / total), uint8_t(second / total)} : ChromaPair{};
  }

  PoolOwner pool{ParallelEngine_Create(kProcessHeap, 3)};
  TestPlane8 luma;
  TestPlane<ChromaPair> chroma;
  TestPlane<int16_t> weights;
  TestPlane8 levels, flatness, mask;
  IntegralImages integrals;
  DiskKernelBank luma_bank, chroma_bank;
  KernelOffsetTables luma_tables, chroma_tables;
  std::vector<std::vector<Point>> disks;
};

// The last is wider than a tile, and with the greatest weights its integral images wrap around.
constexpr Size kBlurSizes[] = {{2, 2}, {7, 3}, {17, 9}, {64, 16}, {531, 35}};

TEST(LayerBlend, LumaIsTheWeightedDiskMeanBetweenTwoLayers) {
  for (Size size : kBlurSizes) {
    const BlurFixture f(size, 6, 11430);
    const BlendLevels levels = {f.levels, f.flatness, kBase, kScale};
    const LumaLayers layers = {f.luma, f.luma_bank, f.integrals.luma};
    TestPlane8 out(size);
    const auto matches = [&](bool masked, int pixel_bits, int run_bits) {
      return SamePlanes(out, TestPlane8::Of(size, [&](int x, int y) {
                          return f.ExpectedLuma(x, y, masked, pixel_bits, run_bits);
                        }));
    };
    // The bit counts belong to the variants: the table versions keep 14 bits throughout, the
    // direct masked one 16, and the direct unmasked one 16 for single pixels but 14 for flat runs.
    // A wrong count may shift a result by one.
    ASSERT_OK(DofLayer_BlendLevelsLutMasked_Parallel(f.pool.get(), levels, layers, f.luma_tables,
                                                     f.mask, out));
    EXPECT_TRUE(matches(true, 14, 14));
    ASSERT_OK(DofLayer_BlendLevelsLut_Parallel(nullptr, levels, layers, f.luma_tables, out));
    EXPECT_TRUE(matches(false, 14, 14));
    ASSERT_OK(DofLayer_BlendLevelsMasked_Parallel(nullptr, levels, layers, f.mask, out));
    EXPECT_TRUE(matches(true, 16, 16));
    ASSERT_OK(DofLayer_BlendLevels_Parallel(f.pool.get(), levels, layers, out));
    EXPECT_TRUE(matches(false, 16, 14));
    EXPECT_TRUE(out.PaddingIntact());
  }
}

TEST(LayerBlend, ChromaIsTheMirroredDiskMeanOfTheLowerLayer) {
  for (Size size : kBlurSizes) {
    const BlurFixture f(size, 9, 3000);
    const BlendLevels levels = {f.levels, f.flatness, kBase, kScale};
    const ChromaLayers layers = {f.chroma, f.chroma_bank, f.integrals.chroma};
    const auto expected = TestPlane<ChromaPair>::Of(
        size.Halved(), [&](int x, int y) { return f.ExpectedChroma(x, y); });
    TestPlane<ChromaPair> out(size.Halved());
    ASSERT_OK(DofLayer_BlendChroma_Parallel(f.pool.get(), levels, layers, out));
    EXPECT_TRUE(SamePlanes(out, expected));
    // Both versions must give the same picture, so the first result is wiped, lest it pass for the
    // second.
    FillPlane(out, {});
    ASSERT_OK(DofLayer_BlendChromaLut_Parallel(nullptr, levels, layers, f.chroma_tables, out));
    EXPECT_TRUE(SamePlanes(out, expected));
    EXPECT_TRUE(out.PaddingIntact());
  }
}

// Here every quotient is a whole number, which a division of floats may miss from below.
TEST(LayerBlend, AnEvenPictureKeepsItsValueUnderHeavyWeights) {
  BlurFixture f({64, 40}, 6, 11430);
  FillPlane(f.luma, 251);
  // This fills the columns that the fixture leaves without weight, where the mean would be 0 and
  // not 251. The integral images then have to be built again from the changed planes.
  FillPlane(f.weights.Crop({41, 0, 56, 40}), 11111);
  ASSERT_OK(
      DofRenderer_BuildIntegrals(kProcessHeap, nullptr, f.luma, f.chroma, f.weights, f.integrals));
  TestPlane8 out(f.luma.size());
  ASSERT_OK(DofLayer_BlendLevels_Parallel(nullptr, {f.levels, f.flatness, kBase, kScale},
                                          {f.luma, f.luma_bank, f.integrals.luma}, out));
  EXPECT_TRUE(SamePlanes(out, f.luma));
}

TEST(LevelLut, StaysInsideTheStackWhenTheScaleIsZero) {
  const LevelLut lut = LevelLut_Build(10, 0, 4, 14);
  // An entry holds the layer above bit 16 and the fraction below it. With a scale of zero, the
  // place of level 10 would be zero times infinity, which is not a number, and has to come out as
  // 0; level 11 goes straight to the top layer, 4.
  EXPECT_EQ(lut[9], 0);
  EXPECT_EQ(lut[10], 0);
  EXPECT_EQ(lut[11], 4 << 16);
}

}  // namespace
}  // namespace lumiset
