// The census matcher's job on pairs of known disparity.

#include "depth_map_estimator/census/census_job.h"

#include <vector>

#include "depth_map_estimator/census/census_cost.h"
#include "depth_map_estimator/census/census_transform.h"
#include "depth_map_estimator/census/cross_aggregate.h"
#include "depth_map_estimator/census/guided_smooth.h"
#include "depth_map_estimator/census/region_cleanup.h"
#include "depth_map_estimator/census/scanline_aggregate.h"
#include "depth_map_estimator/image_process/area_downscale.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/edge_aware_solver.h"
#include "depth_map_estimator/image_process/median_filter.h"
#include "imagelib/image.h"
#include "support/checks.h"
#include "support/images.h"
#include "support/scene.h"

namespace lumiset {
namespace {

// A rectified pair whose left third lies at disparity `far` and the rest at `near`, with the
// job's planes over it.
struct Pair {
  Pair(Size size, int rotation, int far, int near, LevelRange range) {
    const bool rows = rotation % 2 == 0;
    // Cards seen by both cameras: the same texture, shifted along the baseline.
    const TestPlane8 texture = TestPlane8::Noise({size.width + 64, size.height + 64}, 7, 0);
    const auto disparity = [&](int x, int y) {
      return (rows ? x : y) < (rows ? size.width : size.height) / 3 ? far : near;
    };
    main = PackedOf(size, [&](int x, int y) { return texture.At(x + 32, y + 32); });
    aux = PackedOf(size, [&](int x, int y) {
      // The main pixel at x shows at x - d: seek the main position that lands here.
      for (int d = range.min; d <= range.max; ++d) {
        const int mx = rows ? x + d : x, my = rows ? y : y + d;
        if (disparity(std::clamp(mx, 0, size.width - 1), std::clamp(my, 0, size.height - 1)) == d) {
          return texture.At(mx + 32, my + 32);
        }
      }
      return texture.At(x + 32, y + 32);
    });
    color = TestPlane<Pixel3>::Of(size, [&](int x, int y) {
      return Pixel3{{main.At(x, y), 128, 128}};
    });
    map = TestPlane8::Of(size, [](int, int) { return 7; });
    job = {.main = main,
           .aux = aux,
           .map = map,
           .rotation = rotation,
           .min_disparity = range.min,
           .max_disparity = range.max};
    job.main_color = {TD_COLOR_FMT_YUV24,
                      size.width,
                      size.height,
                      {reinterpret_cast<uint8_t*>(color.data)},
                      {static_cast<int32_t>(color.stride)}};
  }

  // The matcher takes its gray pair in packed rows.
  template <typename Value>
  static TestPlane8 PackedOf(Size size, const Value& value) {
    TestPlane8 plane(size, 0);
    for (int y : plane.Rows()) {
      for (int x = 0; x < size.width; ++x) plane.At(x, y) = value(x, y);
    }
    return plane;
  }

  TestPlane8 main, aux;
  TestPlane<Pixel3> color;
  TestPlane8 map;
  MatcherJob job;
};

CensusMatcher Matcher(int scale = kPreviewCostScale, bool preview = true) {
  CensusMatcher matcher;
  matcher.cost_scale = scale;
  matcher.preview = preview;
  return matcher;
}

TEST(CensusJob, FindsBothDisparitiesAtEveryRotationAndScale) {
  for (int scale : {kPreviewCostScale, kCaptureCostScale}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE(testing::Message() << scale << " " << rotation);
      const Size size = rotation % 2 ? Size{96, 150} : Size{150, 96};
      // At these turns the disparities of nearer points are more negative.
      const bool turned = rotation == 1 || rotation == 2;
      Pair pair(size, rotation, turned ? -3 : 3, turned ? -12 : 12,
                turned ? LevelRange{-20, 4} : LevelRange{-4, 20});
      CensusMatcher matcher = Matcher(scale, scale == kPreviewCostScale);
      ASSERT_OK(CensusDepthJob_Run(matcher, pair.job));
      EXPECT_EQ(pair.job.verdict, SceneVerdict::kTextured);
      const bool rows = rotation % 2 == 0;
      const Rect far = rows ? Rect{12, 20, 40, 76} : Rect{20, 12, 76, 40};
      const Rect near = rows ? Rect{70, 20, 130, 76} : Rect{20, 70, 76, 130};
      // 25 levels take 10 map levels each: nearer by 9 pixels is darker by about 90.
      EXPECT_NEAR(MeanIn(pair.map, far) - MeanIn(pair.map, near), 90, 20);
      EXPECT_TRUE(pair.map.PaddingIntact());
    }
  }
}

// What a preview job leaves for the next: its blended coarse map and the coarse colours.
struct History {
  TestPlane8 map;
  TestPlane<Pixel3> color;
};

// The job's map from its stages, called one by one with the settings that the job is to use. A
// preview blends its coarse map with the history, or with itself when there is none, and replaces
// the history.
TestPlane8 StageByStage(const MatcherJob& job, int scale, bool preview, History& history) {
  const Size size = job.main.size();
  const Size grid = {size.width / scale, size.height / scale};
  const LevelRange range = {job.min_disparity, job.max_disparity};
  const int levels = range.Count();
  TestPlane8 coarse_main(grid, 0), coarse(grid, 0), confidence(grid, 0);
  TestPlane<Pixel3> coarse_color(grid, 0);
  DownScale_Area(job.main, coarse_main, scale, 1);
  DownScale_Area(AsBytes(PixelsOf(job.main_color)), AsBytes<Pixel3>(coarse_color), scale, 3);
  TestPlane<uint32_t> main_codes(size, 0), aux_codes(size, 0);
  const CensusOffsets offsets = CensusOffsets_For(size.width);
  EXPECT_OK(Census_Transform(kProcessHeap, job.main, offsets, main_codes));
  EXPECT_OK(Census_Transform(kProcessHeap, job.aux, offsets, aux_codes));
  std::vector<uint16_t> entries(grid.Area() * levels);
  const CostVolume costs = {entries.data(), grid, levels};
  CensusCost_Build(main_codes, aux_codes, {scale, job.rotation, range}, costs, false);
  EXPECT_OK(CrossAggregate_Costs(costs, coarse_color, 501, scale));
  EXPECT_OK(ScanlineAggregate_Run(kProcessHeap, costs, coarse_main, coarse, confidence));
  EXPECT_OK(MedianFilter_InPlace(kProcessHeap, coarse, 3));
  EXPECT_OK(DisparityMap_RegionCleanup(kProcessHeap, coarse_main, coarse, confidence, levels));
  for (int y : coarse.Rows()) {
    for (int x = 0; x < grid.width; ++x) coarse.At(x, y) = coarse.At(x, y) * (256 / levels);
  }
  if (preview) {
    if (history.map.Empty()) {
      history = {TestPlane8::CopyOf(coarse), TestPlane<Pixel3>::CopyOf(coarse_color)};
    }
    DisparityMap_TemporalBlend(job.motion.x / scale, job.motion.y / scale, job.blend_weight, coarse,
                               coarse_color, {history.map, history.color});
    history = {TestPlane8::CopyOf(coarse), TestPlane<Pixel3>::CopyOf(coarse_color)};
  }
  TestPlane8 map(size, 0);
  TestPlane<float> weights(size, 0);
  for (int y : map.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      const int c = std::min(x / scale, grid.width - 1), r = std::min(y / scale, grid.height - 1);
      const bool covered = x < grid.width * scale && y < grid.height * scale;
      map.At(x, y) = 255 - coarse.At(c, r);
      weights.At(x, y) = std::min((covered ? confidence.At(c, r) + 16 : 16) / 256.0f, 0.95f);
    }
  }
  EXPECT_OK(EdgeAwareSolver_Refine(kProcessHeap, PixelsOf(job.main_color), map, weights));
  EXPECT_OK(MedianFilter_InPlace(kProcessHeap, map, 3));
  if (job.rotation == 1 || job.rotation == 2) {
    for (int y : map.Rows()) {
      for (int x = 0; x < size.width; ++x) map.At(x, y) = 255 - map.At(x, y);
    }
  }
  EXPECT_OK(GuidedSmooth_Color(kProcessHeap, job.main_color, map));
  EXPECT_OK(DomainTransform_SmoothMap(kProcessHeap, map, 2, 60, preview ? 5 : 30));
  return map;
}

TEST(CensusJob, RunsItsStagesInOrderWithTheirSettings) {
  for (int scale : {kPreviewCostScale, kCaptureCostScale}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE(testing::Message() << scale << " " << rotation);
      const Size size = rotation % 2 ? Size{61, 95} : Size{95, 61};
      const bool preview = scale == kPreviewCostScale;
      CensusMatcher matcher = Matcher(scale, preview);
      History history;
      // Two jobs, the second on another pair and after a move; 16 levels take 16 map levels each.
      for (auto [far, motion] : {std::pair{2, GlobalShift{4.5f, -2.5f}}, {6, {-3.5f, 2.5f}}}) {
        SCOPED_TRACE(far);
        Pair pair(size, rotation, far, 9, {-3, 12});
        pair.job.blend_weight = 0.3f;
        pair.job.motion = motion;
        const TestPlane8 expected = StageByStage(pair.job, scale, preview, history);
        ASSERT_OK(CensusDepthJob_Run(matcher, pair.job));
        ASSERT_TRUE((SamePlanes<uint8_t, uint8_t>(pair.map, expected)));
      }
    }
  }
}

TEST(CensusJob, NeedsNineLevelsAndPackedPlanes) {
  for (auto [range, status] :
       {std::pair{LevelRange{0, 7}, Status::kInvalidArgument}, {LevelRange{0, 8}, Status::kOk}}) {
    Pair pair({80, 60}, 0, 2, 5, range);
    CensusMatcher matcher = Matcher();
    EXPECT_EQ(CensusDepthJob_Run(matcher, pair.job), status);
    EXPECT_EQ(pair.map.At(40, 30) == 7, status != Status::kOk);
  }
  Pair pair({80, 60}, 0, 2, 5, {0, 10});
  TestPlane8 padded = TestPlane8::CopyOf(pair.main);
  pair.job.main = padded;
  CensusMatcher matcher = Matcher();
  EXPECT_EQ(CensusDepthJob_Run(matcher, pair.job), Status::kInvalidArgument);
}

TEST(CensusJob, JudgesTheScene) {
  Pair pair({80, 60}, 0, 2, 5, {0, 10});
  CensusMatcher matcher = Matcher();
  // One camera covered: dark and flat beside a textured view.
  FillPlane<uint8_t>(pair.aux, 20);
  EXPECT_EQ(CensusDepthJob_Run(matcher, pair.job), Status::kFailure);
  EXPECT_EQ(pair.job.verdict, SceneVerdict::kFlat);
  EXPECT_EQ(pair.map.At(40, 30), 7);

  // Both flat and alike: matched, and no verdict.
  FillPlane<uint8_t>(pair.main, 20);
  EXPECT_OK(CensusDepthJob_Run(matcher, pair.job));
  EXPECT_EQ(pair.job.verdict, SceneVerdict::kUndecided);
}

TEST(CensusJob, HasRoomForAPreviewOfManyLevels) {
  // 480 x 216 at two pixels a cost and 64 levels: the path volumes alone need more than the
  // refinement's share of the block.
  Pair pair({480, 216}, 0, 10, 40, {-10, 53});
  CensusMatcher matcher = Matcher();
  ASSERT_OK(CensusDepthJob_Run(matcher, pair.job));
  EXPECT_GT(MeanIn(pair.map, {20, 40, 140, 180}) - MeanIn(pair.map, {200, 40, 460, 180}), 80);
}

TEST(CensusJob, FailsWithoutMemoryAndLeavesTheMap) {
  Pair pair({60, 40}, 0, 2, 6, {-2, 10});
  CensusMatcher matcher = Matcher();
  const int64_t live = YorvatTest_LiveAllocations();
  ExpectSurvivesOutOfMemory([&] {
    FillPlane<uint8_t>(pair.map, 7);
    const Status status = CensusDepthJob_Run(matcher, pair.job);
    if (status != Status::kOk) {
      EXPECT_EQ(pair.map.At(30, 20), 7);
    }
    // What is left is the history, and nothing of a failed job.
    EXPECT_EQ(YorvatTest_LiveAllocations() - live, status == Status::kOk ? 2 : 0);
    CensusDepthJob_Release(matcher);
    return status;
  });
}

TEST(CensusJob, BlendsEachMapWithThePreviousOne) {
  Pair first({120, 80}, 0, 3, 12, {-4, 20});
  Pair second({120, 80}, 0, 12, 3, {-4, 20});
  CensusMatcher matcher = Matcher();
  ASSERT_OK(CensusDepthJob_Run(matcher, first.job));
  const double far_left = MeanIn(first.map, {8, 20, 30, 60});

  // With no share for the new map, the left third keeps the far level of the first.
  second.job.blend_weight = 0;
  ASSERT_OK(CensusDepthJob_Run(matcher, second.job));
  EXPECT_NEAR(MeanIn(second.map, {8, 20, 30, 60}), far_left, 12);

  // Once the history is forgotten, the pair speaks for itself.
  CensusDepthJob_Release(matcher);
  ASSERT_OK(CensusDepthJob_Run(matcher, second.job));
  EXPECT_LT(MeanIn(second.map, {8, 20, 30, 60}), far_left - 50);
}

TEST(CensusDepth, RunSyncSamplesTheFramesThroughTheMaps) {
  Pair pair({90, 60}, 0, 2, 9, {-3, 14});
  CensusMatcher matcher = Matcher(kCaptureCostScale, false);
  ASSERT_OK(CensusDepthJob_Run(matcher, pair.job));
  const TestPlane8 expected = TestPlane8::CopyOf(pair.map);

  // Frames twice the size, and maps that take every second pixel.
  const Size frame = {180, 120};
  TestPlane8 main_frame =
      Pair::PackedOf(frame, [&](int x, int y) { return pair.main.At(x / 2, y / 2); });
  TestPlane8 aux_frame =
      Pair::PackedOf(frame, [&](int x, int y) { return pair.aux.At(x / 2, y / 2); });
  const auto xs = TestPlane<float>::Of({90, 60}, [](int x, int) { return 2 * x + 0.5f; });
  const auto ys = TestPlane<float>::Of({90, 60}, [](int, int y) { return 2 * y + 0.5f; });
  const ImageDescriptor main = DescribeImage(TD_COLOR_FMT_GRAY, main_frame);
  const ImageDescriptor aux = DescribeImage(TD_COLOR_FMT_GRAY, aux_frame);
  FillPlane<uint8_t>(pair.main, 0);
  FillPlane<uint8_t>(pair.aux, 0);
  ASSERT_OK(CensusDepth_RunSync(kProcessHeap, matcher, {main, aux, {xs, ys}, {xs, ys}}, pair.job));
  int differing = 0;
  for (int y : pair.map.Rows()) {
    for (int x = 0; x < pair.map.width; ++x)
      differing += std::abs(pair.map.At(x, y) - expected.At(x, y)) > 2;
  }
  EXPECT_LT(differing, 90 * 60 / 20);

  pair.job.max_disparity = pair.job.min_disparity - 1;
  EXPECT_EQ(CensusDepth_RunSync(kProcessHeap, matcher, {main, aux, {xs, ys}, {xs, ys}}, pair.job),
            Status::kUnusableScene);
}

TEST(CensusDepth, CopiesMapsWithinTheirPitches) {
  const TestPlane8 map = TestPlane8::Noise({9, 4}, 1), second = TestPlane8::Noise({9, 4}, 2);
  TestPlane8 out(map.size(), 5), out2(map.size(), 7);
  CensusDepth_CopyMaps(map, DescribeImage(TD_COLOR_FMT_GRAY, out), second,
                       DescribeImage(TD_COLOR_FMT_GRAY, out2));
  EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(out, map)));
  EXPECT_TRUE((SamePlanes<uint8_t, uint8_t>(out2, second)));
  EXPECT_TRUE(out.PaddingIntact() && out2.PaddingIntact());
}

TEST(CensusDepth, WorkSizeGrowsWithTheSideAndFallsWithTheScale) {
  EXPECT_GT(CensusDepth_WorkSize(400, 2), CensusDepth_WorkSize(300, 2));
  EXPECT_GT(CensusDepth_WorkSize(400, 2), CensusDepth_WorkSize(400, 3));
  // Codes alone take eight bytes a pixel.
  EXPECT_GT(CensusDepth_WorkSize(400, 2), 8u * 400 * 400);
}

}  // namespace
}  // namespace lumiset
