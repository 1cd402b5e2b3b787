// The renderer as a whole, with the settings that the exported functions cannot reach.
#include "dof/dof_renderer.h"
#include "support/checks.h"
#include "support/images.h"
#include "support/scene.h"

namespace lumiset {
namespace {

constexpr Size kSize = {240, 160};
// Both areas keep 40 columns away from the seam at column 120, where blurred and sharp pixels mix.
constexpr Rect kSubject = {0, 0, 80, 160}, kBackground = {160, 1, 239, 159};

// Noise, of which the left half is near and in focus, and the right half far.
class RendererTest : public testing::Test {
 protected:
  // Runs all the steps in the order they depend on each other, with a fresh renderer for each
  // call, and stops at the first failure.
  Status Render(const DofSettings& settings, int radius = 21) {
    const auto map =
        TestPlane8::Of(map_size_, [&](int x, int) { return x < map_size_.width / 2 ? 30 : 200; });
    DofRenderer renderer;
    DofRenderer_Init(renderer, pool_.get(), settings);
    RETURN_IF_ERROR(DofRenderer_BindImages(renderer, src_, dst_));
    RETURN_IF_ERROR(DofRenderer_Prepare(renderer, map));
    RETURN_IF_ERROR(DofRenderer_NormalizeDepth(renderer, map));
    DofRenderer_SetParams(renderer, settings.spots);
    RETURN_IF_ERROR(DofRenderer_BuildHighlightMap(renderer));
    // The focus is a normalised depth, so it can be read only after NormalizeDepth. The top left
    // corner lies in the near half, which puts that half in focus.
    const int focus = renderer.norm_depth.At(0, 0);
    // The cut-out has its own level maps and its own render step, and needs no disks.
    if (settings.render_mode == kRenderModeCutOut) {
      RETURN_IF_ERROR(DofRenderer_BuildLevelMapsAlt(renderer, focus, 17));
      RETURN_IF_ERROR(DofRenderer_RenderAlt(renderer));
    } else {
      RETURN_IF_ERROR(DofRenderer_SetupKernels(renderer, radius));
      RETURN_IF_ERROR(DofRenderer_BuildLevelMaps(renderer, focus));
      RETURN_IF_ERROR(DofRenderer_Render(renderer));
    }
    return DofRenderer_Finish(renderer, dst_);
  }

  // The noise has a fixed seed, so the same size and format bring back the same source, along with
  // a new output.
  void UseImages(Size size, uint32_t format = TD_COLOR_FMT_NV21) {
    src_ = TestImage::Noise(format, size, 1);
    dst_ = TestImage(format, size);
  }

  PoolOwner pool_{ParallelEngine_Create(kProcessHeap, 4)};
  Size map_size_ = {90, 60};
  TestImage src_ = TestImage::Noise(TD_COLOR_FMT_NV21, kSize, 1);
  TestImage dst_{TD_COLOR_FMT_NV21, kSize};
};

TEST_F(RendererTest, KeepsTheSubjectToTheBitAndBlursTheBackground) {
  const DofSettings cases[] = {{},
                               {.prepare_option = kPrepareFine},
                               {.full_size_work = true},
                               {.full_blend = true},
                               {.spot_option = true},
                               {.pre_blur = 1}};
  // The depth maps run from a quarter of the picture's sides to more than its full size.
  for (Size map_size :
       {Size{90, 60}, Size{60, 40}, Size{120, 80}, Size{240, 160}, Size{300, 200}}) {
    for (size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE(testing::Message() << map_size.width << " case " << i);
      DofSettings settings = cases[i];
      settings.highlight_gain = 0;  // noise is full of highlights
      // A new output for each case, so that the result of the last one cannot pass for this one.
      UseImages(kSize);
      map_size_ = map_size;
      ASSERT_OK(Render(settings));
      EXPECT_TRUE(SamePlanes(LumaOf(dst_).Crop(kSubject), LumaOf(src_).Crop(kSubject)));
      EXPECT_LT(DetailIn(LumaOf(dst_), kBackground), 5);
      EXPECT_NEAR(MeanIn(LumaOf(dst_), kBackground), MeanIn(LumaOf(src_), kBackground), 4);
      EXPECT_TRUE(dst_.PaddingIntact());
    }
  }
}

TEST_F(RendererTest, AFarLightBecomesADiskBrighterThanItsPlainMean) {
  FillPlane(LumaOf(src_), 20);
  FillPlane(LumaOf(src_).Crop(Rect::At({188, 78}, {6, 6})), 255);
  ASSERT_OK(Render({.highlight_gain = 0}));
  // The same light without gain is the yardstick: with gain, the disk has to rise more than five
  // times as far above the background of 20.
  const int plain = LumaOf(dst_).At(191, 81);
  ASSERT_OK(Render({.highlight_gain = 24}));
  // The disk has a radius of 21, and these points lie at most 14.2 from the middle of the light.
  for (Point inside : {Point{0, 0}, {14, 0}, {0, -14}, {-10, 10}}) {
    EXPECT_GT(LumaOf(dst_).At(191 + inside.x, 81 + inside.y) - 20, 5 * (plain - 20));
  }
  // The light reaches up to 3 pixels from (191, 81), so its blur ends at about 24. These points
  // are 26 and more away and must keep exactly the background's value.
  for (Point outside : {Point{26, 0}, {0, -26}, {-19, 19}}) {
    EXPECT_EQ(LumaOf(dst_).At(191 + outside.x, 81 + outside.y), 20);
  }
}

TEST_F(RendererTest, GrainGoesOnTheBackground) {
  ASSERT_OK(Render({}));
  // The blurred background without grain, to compare with.
  const double clean = DetailIn(LumaOf(dst_), kBackground);
  ASSERT_OK(Render({.grain = {.mode = kSyntheticGrain, .everywhere = false}}));
  EXPECT_TRUE(SamePlanes(LumaOf(dst_).Crop(kSubject), LumaOf(src_).Crop(kSubject)));
  EXPECT_GT(DetailIn(LumaOf(dst_), kBackground), 2 * clean);
}

TEST_F(RendererTest, TheCutOutShowsTheSubjectOnBlack) {
  ASSERT_OK(Render({.render_mode = kRenderModeCutOut}));
  EXPECT_NEAR(MeanIn(LumaOf(dst_), kSubject), MeanIn(LumaOf(src_), kSubject), 1);
  EXPECT_NEAR(ChromaOf(dst_).At(9, 9).second, ChromaOf(src_).At(9, 9).second, 1);
  EXPECT_EQ(MeanIn(LumaOf(dst_), kBackground), 0);
  // Black needs neutral chroma as well, 128 in both parts. Chroma column 100 is picture column
  // 200, in the background.
  EXPECT_EQ(ChromaOf(dst_).At(100, 9), (ChromaPair{128, 128}));

  // An output of another size than the source is accepted, but comes out wholly black.
  dst_ = TestImage(TD_COLOR_FMT_NV21, {100, 60});
  ASSERT_OK(Render({.render_mode = kRenderModeCutOut}));
  EXPECT_EQ(MeanIn(LumaOf(dst_), {0, 0, 100, 60}), 0);
  EXPECT_TRUE(dst_.PaddingIntact());
}

TEST_F(RendererTest, TakesEverySizeWhoseWorkingSidesAreAtLeastTwo) {
  map_size_ = {2, 2};
  for (Size size : {Size{2, 2}, {3, 7}, {4, 4}, {6, 10}, {17, 9}, {31, 33}, {102, 38}, {400, 5}}) {
    for (uint32_t format : {TD_COLOR_FMT_NV12, TD_COLOR_FMT_BGR24}) {
      UseImages(size, format);
      EXPECT_EQ(
          Render({.spot_option = true, .grain = {.mode = kSyntheticGrain, .noise_smoothing = 2}},
                 70),
          size.width < 4 ? Status::kInvalidArgument : Status::kOk)
          << size.width;
      // Holds for a refused picture too.
      EXPECT_TRUE(dst_.PaddingIntact());
    }
  }
}

TEST_F(RendererTest, HasADiskForEveryLayerUpToTheRadius) {
  const struct {
    // Luma gets half the radius in disks and chroma a quarter, both cut to whole numbers but at
    // least one: 9 gives 4 and 2, and -1 still gives 1 and 1.
    int radius, luma_disks, chroma_disks;
  } cases[] = {{-1, 1, 1}, {3, 1, 1}, {4, 2, 1}, {5, 2, 1}, {9, 4, 2}, {70, 35, 17}};
  const auto map = TestPlane8::Of(map_size_, [](int x, int) { return x; });
  DofRenderer renderer;
  DofRenderer_Init(renderer, pool_.get(), {});
  ASSERT_OK(DofRenderer_BindImages(renderer, src_, dst_));
  ASSERT_OK(DofRenderer_Prepare(renderer, map));
  for (const auto& c : cases) {
    // The same renderer is set up again and again, so each call has to replace the disks of the
    // one before.
    ASSERT_OK(DofRenderer_SetupKernels(renderer, c.radius));
    EXPECT_EQ(renderer.luma_bank.size(), c.luma_disks) << c.radius;
    EXPECT_EQ(renderer.chroma_bank.size(), c.chroma_disks) << c.radius;
    // The radii grow by one from disk to disk, so the last radius equals the count.
    EXPECT_EQ(renderer.luma_bank.back()->radius, c.luma_disks);
  }
}

// The arena's slack hides a shortfall at small sizes.
TEST_F(RendererTest, TheArenaHoldsTheHungriestStepsOfALargePicture) {
  UseImages({3000, 2000});
  map_size_ = {1080, 720};
  // A radius of 3 asks for a single disk, so the run spends little on the blur; the fine
  // preparation and the synthetic grain are what fill the arena.
  EXPECT_OK(Render({.prepare_option = kPrepareFine, .grain = {.mode = kSyntheticGrain}}, 3));
}

TEST_F(RendererTest, ReportsEveryLackOfMemory) {
  UseImages({96, 64}, TD_COLOR_FMT_RGB24);
  for (int mode : {0, kRenderModeCutOut}) {
    ExpectSurvivesOutOfMemory([&] {
      // Each call builds its own renderer, so a run that failed halfway leaves no state behind for
      // the next. The options switch on the extra steps, and with them their allocations.
      return Render({.render_mode = mode,
                     .pre_blur = 2,
                     .spot_option = true,
                     .grain = {.mode = kSourceDetailGrain}},
                    5);
    });
  }
}

}  // namespace
}  // namespace lumiset
