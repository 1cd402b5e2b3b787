/*
 * Checks the steps of the video renderer one by one on small planes, then the whole FrameRenderer
 * on images. Focus, strength and table functions are compared with numbers worked out by hand.
 * Blurs and doublings are compared with slow per-pixel references: Convolved for the blurs,
 * CentreDoubled and SampleDoubled for the two kinds of doubling. The references must match
 * exactly, whatever the number of threads and bands. The last tests use Renderer, which feeds a
 * FrameRenderer a depth map of two flat halves and keeps its state from one frame to the next.
 */
#include <vector>

#include "filters/filter_cases.h"
#include "support/checks.h"
#include "support/scene.h"
#include "video/depth_job.h"
#include "video/render/blur.h"
#include "video/render/compose.h"
#include "video/render/focus.h"
#include "video/render/frame_renderer.h"
#include "video/render/layers.h"
#include "video/render/resample.h"

namespace lumiset {
namespace {

TEST(Focus, IsTheMedianAtAPointAndTheNearestInARectangle) {
  // Each cell has its own level, so an expected number names the cell it came from. The scale is
  // 4: for the point (18, 13), 18 / 4 = 4.5 and 13 / 4 = 3.25, and the answer 70 is the level of
  // cell (5, 3). At the corner, 26 is the median of the nine cells in columns 0 to 2 and rows 0 to
  // 2.
  const auto map = TestPlane8::Of({10, 8}, [](int x, int y) { return 5 + x + 20 * y; });
  EXPECT_EQ(VideoEngine_FocusAtPoint(map, {18, 13}, 4), 70);
  EXPECT_EQ(VideoEngine_FocusAtPoint(map, {0, 0}, 4), 26);
  // The twelve cells in columns 0 to 2 and rows 0 to 3 have an even count, so the median is the
  // mean of the middle two: (27 + 45) / 2 = 36.
  EXPECT_EQ(VideoEngine_FocusAtPoint(map, {0, 4}, 4), 36) << "between 27 and 45";
  EXPECT_EQ(VideoEngine_FocusAtPoint(map, {39, 900}, 4), 133) << "below the map";

  // Lower levels are nearer, so the answer is the least level: 67 is cell (2, 3), the top left of
  // the first rectangle. A rectangle within one cell also takes in its neighbours: the second
  // covers cell (3, 3), which holds 68, but yields 47 from cell (2, 2). The last has its left
  // beyond its right and yields 255.
  const std::pair<FocusRect, int> cases[] = {{{8, 12, 30, 32}, 67},
                                             {{12, 12, 13, 13}, 47},
                                             {{0, 0, 1, 1}, 5},
                                             {{36, 28, 40, 32}, 133},
                                             {{30, 4, 8, 20}, 255}};
  for (const auto& [rect, level] : cases)
    EXPECT_EQ(VideoEngine_FocusInRect(map, {40, 32}, rect), level);
}

TEST(Strength, StretchesAShallowBackgroundAndCapsTheForeground) {
  // Behind the focus, a depth of 30 against 40 in front is stretched: 30 levels become 30 * 40 /
  // 30 = 40. With 10 against 40 the factor stays at 2, so 5 levels become 10. In front, the
  // strength stops at three quarters of the last extent: 40 levels give 30, and 255 levels give
  // 225 for an extent of 300. For 400 that cap is 300, so 255 passes unchanged.
  const struct {
    FocusExtents extents;
    int level, expected;
  } cases[] = {{{100, 10, 40}, 105, 10}, {{100, 10, 40}, 60, 30},  {{100, 10, 40}, 255, 255},
               {{100, 30, 40}, 130, 40}, {{100, 40, 10}, 130, 30}, {{255, 300, 300}, 0, 225},
               {{255, 400, 400}, 0, 255}};
  for (const auto& c : cases) {
    const auto map = TestPlane8::Of({1, 1}, [&](int, int) { return c.level; });
    // The same plane is source and destination, so the function has to work in place.
    VideoEngine_StrengthMap(map, map, c.extents, 12);
    EXPECT_EQ(map.At(0, 0), c.expected) << c.level;
  }
}

TEST(Strength, RampsBetweenTheMargins) {
  const LevelTable table = VideoEngine_BuildBlurLut(80, 40, 0.4f, 0.2f);
  // The end pointer is exclusive, so this compares entries 0 to 9. They rise by one or two a step,
  // while entries 23 and 24 lie 14 apart on the steep part of the ramp.
  EXPECT_EQ(std::vector(&table[0], &table[10]),
            (std::vector<uint8_t>{0, 1, 2, 4, 5, 7, 8, 10, 11, 13}));
  EXPECT_EQ(table[23], 202);
  EXPECT_EQ(table[24], 216);
  // The radii run from 1 to far more than a byte can index. At each of them the focus itself must
  // stay sharp, and a greater distance must not get a smaller entry.
  for (int radius : {1, 2, 255, 1270, 30000}) {
    const LevelTable any = VideoEngine_BuildBlurLut(100, radius, 0.5f, 0.5f);
    EXPECT_EQ(any[0], 0);
    EXPECT_TRUE(std::is_sorted(any.begin(), any.end())) << radius;
  }
}

TEST(Settings, KeepTheirValueWhenGivenABadOne) {
  RenderSettings settings;
  EXPECT_OK(VideoEngine_SetGamma(settings, 0.1f));
  // White stays white under any exponent, since 1 to any power is 1.
  EXPECT_EQ(settings.gamma[255], 255);
  EXPECT_OK(VideoEngine_SetGamma(settings, 2));
  // The calls in the braces have all run before the loop looks at the first status. NAN compares
  // false with every number, so a plain test for being too small or too large would let it
  // through.
  for (Status status :
       {VideoEngine_SetGamma(settings, NAN), VideoEngine_SetSmoothRadius(settings, 6),
        VideoEngine_SetLutMargins(settings, 0.1f, 0.6f), VideoEngine_SetTemporalWeight(settings, 0),
        VideoEngine_SetBlurMode(settings, BlurMode{3})}) {
    EXPECT_EQ(status, Status::kInvalidArgument);
  }
  // The table is still the one for exponent 2: 255 * (128 / 255)^2 is 64.25, stored as 64.
  EXPECT_EQ(settings.gamma[128], 64);
}

TEST(MapWidening, GivesANarrowMapSixtyLevelsWithinAByte) {
  // Columns are the two levels before and the two after. A span of 20 lacks 40, so each end moves
  // by 20: 100 and 120 become 80 and 140. A span of 21 lacks 39, and 39 / 2 is 19 in whole
  // numbers, giving 81 and 140. Near 0 or 255 the range is shifted to stay in a byte, as 3 and 13
  // become 0 and 60. A span of 60 and a flat map stay as they are.
  const int cases[][4] = {{100, 120, 80, 140}, {3, 13, 0, 60},       {240, 250, 195, 255},
                          {100, 121, 81, 140}, {100, 160, 100, 160}, {9, 9, 9, 9}};
  for (const auto& c : cases) {
    const auto map = TestPlane8::Of({8, 2}, [&](int x, int) { return c[x / 4]; });
    VideoMap_Widen(map);
    EXPECT_EQ(map.At(0, 0), c[2]);
    EXPECT_EQ(map.At(7, 0), c[3]);
  }
}

// The reference blur: applies the taps in both directions as one square kernel, repeats the edge
// pixels and rounds once at the end. Interleaved planes are handled as bytes with a channel count,
// and the taps need an odd length so that there is a middle one.
TestPlane8 Convolved(ConstPlane8 src, int channels, const std::vector<int>& taps) {
  const int radius = taps.size() / 2;
  return TestPlane8::Of(src.size(), [&](int x, int y) {
    int sum = 0, total = 0;
    for (int j = -radius; j <= radius; ++j) {
      for (int i = -radius; i <= radius; ++i) {
        // Clamping is done in whole pixels so that a neighbour is read from the same channel. With
        // two channels, byte 5 is channel 1 of pixel 2, and its right neighbour is byte 3 * 2 + 1
        // = 7.
        const int pixel = std::clamp(x / channels + i, 0, src.width / channels - 1);
        total += taps[radius + i] * taps[radius + j];
        sum += taps[radius + i] * taps[radius + j] *
               src.ClampedRow(y + j)[pixel * channels + x % channels];
      }
    }
    // Half the total is added first, so halves round up. For taps 1, 2, 1 the total is 16 and 8 is
    // added.
    return (sum + total / 2) / total;
  });
}

TEST(BlurFamilies, MatchPlainConvolutionsInAnyBands) {
  const std::vector<int> three = {1, 2, 1}, five = {1, 4, 6, 4, 1};
  // These and the nine taps below each add up to 256, so the square kernel totals 65536.
  const std::vector<int> seven = {8, 28, 56, 72, 56, 28, 8};
  const std::vector<int> nine = {4, 13, 30, 51, 60, 51, 30, 13, 4};
  using Luma = Status (*)(ParallelEngine*, int, ConstPlane8, Plane8, MemContext);
  using Chroma = Status (*)(ParallelEngine*, int, ConstChromaPlane, ChromaPlane, MemContext);
  const std::pair<Luma, const std::vector<int>*> lumas[] = {
      {VideoBlur_Luma5, &five}, {VideoBlur_Luma7, &seven}, {VideoBlur_Luma9, &nine}};
  const std::pair<Chroma, const std::vector<int>*> chromas[] = {{VideoBlur_Chroma3, &three},
                                                                {VideoBlur_Chroma5, &five}};
  ForEachCase([&](Threading t, Size size) {
    // Both planes have the full case size. Chroma is compared as bytes with two channels, which
    // would also show a mix-up within a pair.
    const auto src = TestPlane8::Noise(size, 1);
    const auto pairs = TestPlane<ChromaPair>::Noise(size, 2);
    for (const auto& [blur, taps] : lumas) {
      const TestPlane8 dst(size);
      EXPECT_OK(blur(t.pool, t.bands, src, dst, kProcessHeap));
      EXPECT_TRUE(SamePlanes(dst, Convolved(src, 1, *taps))) << taps->size() << " taps";
    }
    for (const auto& [blur, taps] : chromas) {
      const TestPlane<ChromaPair> dst(size);
      EXPECT_OK(blur(t.pool, t.bands, pairs, dst, kProcessHeap));
      EXPECT_TRUE(SamePlanes(AsBytes(dst), Convolved(AsBytes(pairs), 2, *taps)))
          << taps->size() << " taps";
    }
  });
}

// Centre-aligned: 3/4 of the nearer sample each way. Sample-aligned: rounded means.
uint8_t CentreDoubled(ConstPlane8 src, int x, int y) {
  // Returns the nearer sample and the one on the other side of the output position. Output 4 takes
  // samples 2 and 1, output 5 takes samples 2 and 3. At the ends the second falls back on the edge
  // sample.
  const auto taps = [](int i, int length) {
    const int near = std::min(i / 2, length - 1);
    return std::pair(near, std::clamp(i % 2 == 0 ? near - 1 : near + 1, 0, length - 1));
  };
  // An output column beyond twice the source width repeats the last doubled column, and rows do
  // the same.
  const std::pair<int, int> columns = taps(std::min(x, 2 * src.width - 1), src.width);
  const auto [y0, y1] = taps(std::min(y, 2 * src.height - 1), src.height);
  const auto row = [&](int r) { return 3 * src.At(columns.first, r) + src.At(columns.second, r); };
  // The weights are 9, 3, 3 and 1, which add up to 16, so adding 8 before the shift rounds to
  // nearest.
  return (3 * row(y0) + row(y1) + 8) >> 4;
}

uint8_t SampleDoubled(ConstPlane8 src, int x, int y) {
  x = std::min(x, 2 * src.width - 1);
  y = std::min(y, 2 * src.height - 1);
  int sum = 2;
  // Sums four samples in each case. For even x, x / 2 and (x + 1) / 2 are the same column, so it
  // counts twice: x = 4 reads column 2 twice, x = 5 reads columns 2 and 3. The sum starts at 2 to
  // round the division by 4.
  for (int i = 0; i < 4; ++i) sum += Clamped(src, (x + i % 2) / 2, (y + i / 2) / 2);
  return sum >> 2;
}

TEST(BlurLayers, UseTheFamilyOfTheModeAndDoubleIt) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 3));
  const Size size = {23, 11};
  Layer src, dst, doubled;
  ASSERT_OK(src.Allocate(kProcessHeap, size));
  ASSERT_OK(dst.Allocate(kProcessHeap, size));
  ASSERT_OK(doubled.Allocate(kProcessHeap, {2 * size.width, 2 * size.height}));
  FillWithNoise(src.luma, 1);
  FillWithNoise(AsBytes(src.chroma), 2);
  const std::vector<int> luma[] = {
      {1, 4, 6, 4, 1}, {8, 28, 56, 72, 56, 28, 8}, {4, 13, 30, 51, 60, 51, 30, 13, 4}};
  // Indexed by mode like the luma taps above. Modes 0 and 1 share the three chroma taps, and only
  // mode 2 takes five.
  const std::vector<int> chroma[] = {{1, 2, 1}, {1, 2, 1}, {1, 4, 6, 4, 1}};
  for (uint32_t mode : {0, 1, 2}) {
    ASSERT_OK(VideoEngine_BlurLayers(kProcessHeap, pool.get(), BlurMode{mode}, src, dst, doubled));
    EXPECT_TRUE(SamePlanes(dst.luma, Convolved(src.luma, 1, luma[mode])));
    EXPECT_TRUE(SamePlanes(AsBytes(dst.chroma), Convolved(AsBytes(src.chroma), 2, chroma[mode])));
    // The doubled layer is derived from the blurred one, so dst is the source of the reference
    // here, not src.
    EXPECT_TRUE(SamePlanes(doubled.luma, TestPlane8::Of(doubled.luma.size(), [&](int x, int y) {
                             return CentreDoubled(dst.luma, x, y);
                           })));
    // SampleDoubled reads single bytes, so the pairs are split into two planes and joined again
    // for the comparison.
    const auto first =
        TestPlane8::Of(size.Halved(), [&](int x, int y) { return dst.chroma.At(x, y).first; });
    const auto second =
        TestPlane8::Of(size.Halved(), [&](int x, int y) { return dst.chroma.At(x, y).second; });
    EXPECT_TRUE(SamePlanes(
        doubled.chroma, TestPlane<ChromaPair>::Of(doubled.chroma.size(), [&](int x, int y) {
          return ChromaPair{SampleDoubled(first, x, y), SampleDoubled(second, x, y)};
        })));
  }
}

TEST(Doublings, WriteEveryRowInAnyBands) {
  ForEachCase([](Threading t, Size size) {
    const auto src = TestPlane8::Noise(size, 1);
    const auto pairs = TestPlane<ChromaPair>::Noise(size, 2);
    const TestPlane8 firsts =
        TestPlane8::Of(size, [&](int x, int y) { return pairs.At(x, y).first; });
    const TestPlane8 seconds =
        TestPlane8::Of(size, [&](int x, int y) { return pairs.At(x, y).second; });
    // The destination may be one column or one row larger than twice the source, and the
    // additional one must be filled too.
    for (Size extra : {Size{0, 0}, Size{1, 0}, Size{0, 1}}) {
      const Size twice = {2 * size.width + extra.width, 2 * size.height + extra.height};
      const TestPlane8 luma(twice), exact(twice), first(twice), second(twice);
      const TestPlane<ChromaPair> chroma(twice);
      EXPECT_OK(VideoUpsample_Luma2x(t.pool, t.bands, src, luma));
      EXPECT_TRUE(Matches(luma, [&](int x, int y) { return CentreDoubled(src, x, y); }));
      EXPECT_OK(VideoResize_Exact2x(t.pool, t.bands, src, exact));
      EXPECT_TRUE(Matches(exact, [&](int x, int y) { return SampleDoubled(src, x, y); }));
      EXPECT_OK(VideoUpsample_Chroma2x(t.pool, t.bands, pairs, chroma));
      // As wide as the source and twice as high. It keeps that height even when the destination
      // has one more row.
      const TestPlane8 scratch({size.width, 2 * size.height});
      EXPECT_OK(VideoUpsample_ChromaToPlanes(t.pool, t.bands, pairs, first, second, scratch));
      for (const auto& planes : {std::pair(&first, &firsts), std::pair(&second, &seconds)}) {
        EXPECT_TRUE(Matches(*planes.first,
                            [&](int x, int y) { return SampleDoubled(*planes.second, x, y); }));
      }
      // The two planes have just been checked against the reference, so they can serve as the
      // expected pairs here.
      EXPECT_TRUE(Matches(chroma, [&](int x, int y) {
        return ChromaPair{first.At(x, y), second.At(x, y)};
      }));
    }
    // A destination of the source's own size is too small and must be refused.
    const TestPlane8 small(size);
    EXPECT_EQ(VideoUpsample_Luma2x(t.pool, t.bands, src, small), Status::kInvalidArgument);
  });
}

TEST(FinalBlend, RestoresTheBlocksUpToTheThreshold) {
  ForEachThreading([](Threading t) {
    for (Size size : {Size{71, 9}, Size{2, 2}, Size{40, 37}}) {
      const auto source = TestPlane8::Noise(size, 1);
      const Size half = size.Halved();
      const auto strength = TestPlane8::Of(half, [](int x, int y) { return (x + 3 * y) % 7; });
      for (int threshold : {0, 4}) {
        // A new plane for each threshold, so pixels that the blend should leave alone still hold
        // kUnwritten.
        TestPlane8 out(size);
        EXPECT_OK(VideoCompose_FinalBlend(t.pool, t.bands, source, strength, threshold, out));
        EXPECT_TRUE(Matches(out, [&](int x, int y) {
          // One strength cell governs a block of 2 by 2 pixels, and the clamp keeps the last odd
          // column and row inside the map. The threshold counts as at least 1: with 0, cells of
          // strength 0 and 1 are both restored.
          const bool sharp =
              strength.At(std::min(x / 2, half.width - 1), std::min(y / 2, half.height - 1)) <=
              std::max(threshold, 1);
          return sharp ? source.At(x, y) : kUnwritten;
        }));
      }
    }
  });
}

// Near on the left, far on the right.
class Renderer {
 public:
  // The whole map is filled with the far level first, then its left half is overwritten with the
  // near one. The range must name the same two levels.
  Renderer(Size frame, Size map, ParallelEngine* pool = nullptr) {
    EXPECT_OK(renderer.Prepare(kProcessHeap, pool, frame, map));
    EXPECT_OK(renderer.AllowInPlace());
    EXPECT_OK(estimate_.map.Allocate(kProcessHeap, map));
    FillPlane(estimate_.map, 200);
    FillPlane(estimate_.map.Crop({0, 0, map.width / 2, map.height}), 50);
    estimate_.range = {50, 200};
  }
  void Render(const ImageDescriptor& main, const ImageDescriptor& out) {
    // The 50 is the level of the left half, which is why that side is expected to stay sharp.
    EXPECT_OK(renderer.Render({}, estimate_, 50, 100, main, out));
  }

  FrameRenderer renderer;

 private:
  DepthEstimate estimate_;
};

TEST(FrameRenderer, WritesTheSameWholeFrameInPlaceAndOnAPool) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 3));
  // Not every map divides its frame evenly: 135 by 47 over 45 by 14 is 3 across but about 3.36
  // down.
  const std::pair<Size, Size> sizes[] = {{{9, 9}, {9, 9}},
                                         {{128, 64}, {32, 16}},
                                         {{135, 47}, {45, 14}},
                                         {{70, 30}, {35, 15}},
                                         {{2900, 1450}, {483, 240}}};
  for (uint32_t format : {TD_COLOR_FMT_NV21, TD_COLOR_FMT_YV12}) {
    for (const auto& [size, map] : sizes) {
      SCOPED_TRACE(testing::Message() << format << " at width " << size.width);
      // Both images use seed 1 and start out equal, so the output in place can be compared with
      // the separate one. Each gets its own Renderer, because a used one carries state over.
      const TestImage main = TestImage::Noise(format, size, 1),
                      shared = TestImage::Noise(format, size, 1);
      const TestImage out(format, size, 6);
      Renderer(size, map).Render(main, out);
      Renderer(size, map, pool.get()).Render(shared, shared);
      EXPECT_TRUE(SameImages(out, shared));
      // The left sixth lies well inside the near half. For width 9 the factor is 0, so the
      // rectangle is empty and nothing is compared.
      const Rect subject = {0, 0, size.width / 6 * (size.width > 9), size.height};
      EXPECT_TRUE(SamePlanes(LumaOf(out).Crop(subject), LumaOf(main).Crop(subject)));
      EXPECT_TRUE(IsPaddingIntact(LumaOf(out)));
    }
  }
}

TEST(FrameRenderer, KeepsEachChromaPlaneInItsPlace) {
  const Size size = {64, 32};
  const TestImage main(TD_COLOR_FMT_YV12, size);
  TestImage out(TD_COLOR_FMT_YV12, size);
  const TestPlane8 wider(size.Halved(), 19);
  // Gives the third plane a pitch of its own, so the renderer has to read pitch[2] and not reuse
  // that of the second plane.
  out.plane[2] = wider.data;
  out.pitch[2] = wider.stride;
  // Blurring a flat plane does not change it, so the whole output must equal the input. The levels
  // are 40, 70 and 100, and swapped chroma planes would show at once.
  for (int k = 0; k < 3; ++k) FillPlane(PlaneBytes(main, k), 40 + 30 * k);
  Renderer(size, {16, 8}).Render(main, out);
  EXPECT_TRUE(SameImages(out, main));
}

TEST(FrameRenderer, FadesInAfterASharpFrame) {
  const Size size = {128, 64};
  const auto main = TestImage::Noise(TD_COLOR_FMT_NV12, size, 1);
  const TestImage out(TD_COLOR_FMT_NV12, size);
  Renderer stream(size, {32, 16});
  const auto detail_left = [&] {
    stream.Render(main, out);
    // The area lies in the far half, clear of the depth edge at the middle and of the frame's
    // border.
    return DetailIn(LumaOf(out), {90, 2, 126, 62});
  };
  const double settled = detail_left();
  // After this call the blur returns over several frames, so the order of the renders matters: the
  // first keeps more detail than the second, and the second still keeps more than twice the
  // settled amount.
  stream.renderer.NoteSharpFrame();
  const double first = detail_left(), second = detail_left();
  EXPECT_GT(first, 1.2 * second);
  EXPECT_GT(second, 2 * settled);
}

}  // namespace
}  // namespace lumiset
