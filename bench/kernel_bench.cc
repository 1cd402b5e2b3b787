// The heaviest kernels of a 12 MP capture and of a 1080p frame, each on the pool and at the size
// that those calls give it, beside a plain copy of its input.

#include <benchmark/benchmark.h>

#include <deque>
#include <utility>
#include <vector>

#include "depth/matching/aggregation.h"
#include "depth/matching/params.h"
#include "depth/matching/work_image.h"
#include "depth/refine/smoothing.h"
#include "depth/solver/bilateral_solver.h"
#include "imagelib/rotate.h"
#include "selfrect/corners/select.h"
#include "selfrect/tracking/tracker.h"
#include "selfrect/warp/homography_warp.h"
#include "still/capture/remap.h"
#include "still/face_finder.h"
#include "support/scene.h"
#include "video/render/band_pool.h"
#include "video/render/compose.h"
#include "video/render/resample.h"

namespace lumiset {
namespace {

// A 12 MP capture is matched at this size, and a 1080p stream's frames are composed at theirs.
constexpr Size kCaptureFrame = {4000, 3000};
// A quarter of kCaptureFrame on each side. The matching kernels halve it again by kMatchStep, to
// 500 by 375.
constexpr Size kMatchedView = {1000, 750};
constexpr Size kVideoFrame = {1920, 1080};

constexpr int kMatchStep = 2;
constexpr SearchRange kDisparities = {0, 48};

// The pools of the calls that run these kernels.
constexpr int kMatchThreads = 4;
constexpr int kRectifyThreads = 2;
constexpr int kVideoThreads = 3;

// Scenes are slow to make, so each size is made once. They stay where they are made.
const Scene& SceneOf(Size size) {
  // Growing a deque at its end leaves the existing elements in place, so references returned
  // earlier stay valid. In a vector, adding a third size could move the first two.
  static std::deque<std::pair<Size, Scene>> made;
  for (const auto& [made_size, scene] : made) {
    if (made_size == size) return scene;
  }
  // Scales the disparities and the grain with the width, so that each size shows the same content.
  // At 1000 wide the disparities are 2, 12 and 24 pixels; at 4000 wide they are 8, 48 and 96.
  const double unit = size.width / 1000.0;
  made.emplace_back(
      size,
      MakeScene({.size = size, .disparities = {2 * unit, 12 * unit, 24 * unit}, .grain = unit}));
  return made.back().second;
}

ConstPlane8 LumaOfScene(Size size) { return LumaOf(SceneOf(size).main); }
ConstPlane8 AuxLumaOfScene(Size size) { return LumaOf(SceneOf(size).aux); }

PoolOwner MakePool(int threads) { return PoolOwner(ParallelEngine_Create(kProcessHeap, threads)); }

void Check(benchmark::State& state, Status status) {
  if (status != Status::kOk) state.SkipWithError("a kernel failed");
}

// The baseline to read the kernels against. The size is not a benchmark argument but a value bound
// at registration, so one function serves three differently named cases.
void CopyLuma(benchmark::State& state, Size size) {
  const ConstPlane8 src = LumaOfScene(size);
  TestPlane8 dst(size);
  for (auto _ : state) CopyPlane(src, dst);
}

// What the matching kernels start from: the work image, its arms and the costs of the pair.
struct Matching {
  Matching() {
    const TestImage& main = SceneOf(kMatchedView).main;
    const Size reduced = {kMatchedView.width / kMatchStep, kMatchedView.height / kMatchStep};
    const ArmLimits limits;
    // Each step feeds a later one: the work image gives the arms, and the costs and arms together
    // give the averages. The chain stops at the first failure and leaves ok false, so no step runs
    // on inputs that were not made.
    ok =
        image.Allocate(kProcessHeap, reduced) == Status::kOk &&
        arms.Allocate(kProcessHeap, reduced) == Status::kOk &&
        MakeWorkImage(pool.get(), kProcessHeap, LumaOf(main), ChromaOf(main), kMatchStep, image) ==
            Status::kOk &&
        GrowCrossArms(pool.get(), kProcessHeap, image, limits, arms) == Status::kOk &&
        Prepare() == Status::kOk &&
        averages.Allocate(kProcessHeap, reduced, kDisparities.count) == Status::kOk &&
        AverageVerticalFirst(pool.get(), kProcessHeap, costs, arms, reach, averages) == Status::kOk;
  }

  // Shared by the constructor and the timed case. It takes both views at full matched size
  // together with the step, not the reduced work image. Repeating it prepares the same costs
  // object again from the same inputs, so the aggregation cases can run before or after it.
  Status Prepare() {
    return costs.Prepare(pool.get(), kProcessHeap, LumaOfScene(kMatchedView),
                         AuxLumaOfScene(kMatchedView), kMatchStep, CostMode::kBoth, kDisparities);
  }

  // Declared first, so the pool exists before the constructor body uses it and is destroyed after
  // the buffers below.
  PoolOwner pool = MakePool(kMatchThreads);
  PlaneBuffer<Pixel3> image;
  CrossArms arms;
  MatchingCosts costs;
  CostVolume averages;
  // Derived from default limits, the same ones that the constructor and CrossArms_Grow use for the
  // arms. Changing the limits in one place means changing them in all three.
  int reach = ArmLimits().Reach();
  bool ok = false;
};

Matching& MatchingInputs(benchmark::State& state) {
  // Made on the first call, before that case's timing loop, and then kept for the four matching
  // cases. If making it failed, each of them is skipped: the reference is still returned, but
  // their loops run no iterations.
  static Matching matching;
  if (!matching.ok) state.SkipWithError("the inputs could not be made");
  return matching;
}

void MatchingCosts_Prepare(benchmark::State& state) {
  Matching& matching = MatchingInputs(state);
  for (auto _ : state) Check(state, matching.Prepare());
}

// Writes over the shared arms, using the same image and limits as the constructor, so the
// aggregation cases still get the arms they expect.
void CrossArms_Grow(benchmark::State& state) {
  Matching& matching = MatchingInputs(state);
  for (auto _ : state) {
    Check(state, GrowCrossArms(matching.pool.get(), kProcessHeap, matching.image, ArmLimits(),
                               matching.arms));
  }
}

void Aggregate_VerticalFirst(benchmark::State& state) {
  Matching& m = MatchingInputs(state);
  for (auto _ : state) {
    Check(state,
          AverageVerticalFirst(m.pool.get(), kProcessHeap, m.costs, m.arms, m.reach, m.averages));
  }
}

// Reads the averages that the constructor or Aggregate_VerticalFirst left behind, so its input is
// a volume that has been through the first aggregation.
void Aggregate_HorizontalFirst(benchmark::State& state) {
  Matching& m = MatchingInputs(state);
  uint32_t seen = 0;
  // Takes a single value from each plane of sums it is handed, which keeps the cost of reading the
  // results out of the kernel's time.
  const SumsSink sink = [&seen](Point, Plane<const uint32_t> sums) { seen ^= sums.At(0, 0); };
  for (auto _ : state)
    Check(state, SumHorizontalFirst(m.pool.get(), m.averages, m.arms, m.reach, sink));
  // Makes the combined value count as used, so that the compiler cannot drop the reads in the
  // sink.
  benchmark::DoNotOptimize(seen);
}

constexpr int kCellPixels = 24;
constexpr int kCellLumaLevels = 12;
constexpr int kCellChromaLevels = 4;
constexpr float kSmoothness = 32;

// The caller owns the result. Both callers put it in a BilateralSolverOwner at once and test it
// for null before relying on it.
BilateralSolver* MakeSolver(ParallelEngine* pool) {
  const TestImage& main = SceneOf(kMatchedView).main;
  return BilateralSolver_Create(pool, LumaOf(main), ChromaOf(main), kCellPixels, kCellLumaLevels,
                                kCellChromaLevels, kSmoothness);
}

void BilateralSolver_Build(benchmark::State& state) {
  const PoolOwner pool = MakePool(kRectifyThreads);
  for (auto _ : state) {
    // The owner lives for one iteration, so the time covers releasing the solver as well as
    // creating it.
    const BilateralSolverOwner solver(MakeSolver(pool.get()));
    if (!solver) state.SkipWithError("no solver");
  }
}

void BilateralSolver_Solve(benchmark::State& state) {
  const PoolOwner pool = MakePool(kMatchThreads);
  const BilateralSolverOwner solver(MakeSolver(pool.get()));
  const TestPlane8 levels = TestPlane8::Noise(kMatchedView, 1);
  // Confidence follows the level of the same pixel, so it varies over the map from 0 to 255 * 64 =
  // 16320. A level of 200 gives 12800.
  const auto confidence =
      TestPlane<int32_t>::Of(kMatchedView, [&](int x, int y) { return levels.At(x, y) * 64; });
  TestPlane8 map(kMatchedView);
  for (auto _ : state) {
    // The solver gets the map already filled and works on it, so it is filled again for each
    // iteration; otherwise later iterations would start from a map already solved. The copy is
    // part of the measured time.
    CopyPlane<uint8_t>(levels, map);
    // A solver that could not be made becomes an error status here, so Run is not called with
    // null.
    Check(state, solver ? BilateralSolver_Run(pool.get(), solver.get(), confidence, map)
                        : Status::kOutOfMemory);
  }
}

// As the subject's refinement smooths the map, several times in a capture.
void Map_Smooth(benchmark::State& state) {
  const PoolOwner pool = MakePool(kMatchThreads);
  TestPlane8 map(kMatchedView);
  for (auto _ : state) {
    // SmoothMap has no separate output. Without this copy, each iteration would smooth the result
    // of the one before. Its cost is included, and CopyLuma/matched_view shows how large that is.
    CopyPlane(LumaOfScene(kMatchedView), map);
    Check(state, SmoothMap(pool.get(), map));
  }
}

void Corners_Select(benchmark::State& state) {
  const ConstPlane8 view = LumaOfScene(kMatchedView);
  std::vector<CornerRecord> corners;
  for (auto _ : state) Check(state, CornerSelect(kProcessHeap, view, {}, corners));
}

void PyrLK(benchmark::State& state) {
  const PoolOwner pool = MakePool(kRectifyThreads);
  const ConstPlane8 main = LumaOfScene(kMatchedView);
  std::vector<CornerRecord> corners;
  // The corners are found once, outside the timing. They become the starting points of the tracks,
  // so the number of corners in the scene sets the amount of work.
  Check(state, CornerSelect(kProcessHeap, main, {}, corners));
  std::vector<Track> tracks;
  tracks.reserve(corners.size());
  for (const CornerRecord& corner : corners) tracks.push_back({.from = {corner.x, corner.y}});
  for (auto _ : state) {
    Check(state, PyrLK_Track(pool.get(), kProcessHeap, main, AuxLumaOfScene(kMatchedView), tracks));
  }
}

void Homography_Warp(benchmark::State& state) {
  const PoolOwner pool = MakePool(kRectifyThreads);
  const TestImage& src = SceneOf(kMatchedView).main;
  const TestImage dst(TD_COLOR_FMT_NV21, kMatchedView);
  // Row by row, a turn of about 0.02 radians, a shift of (6, -4) and a slight perspective. The
  // point (1000, 0) goes to (1005 / 1.001, 16 / 1.001), about (1004, 16), so the divisor differs
  // from 1 across the image.
  const Homography turn = {0.999, -0.02, 6, 0.02, 0.999, -4, 1e-6, 0, 1};
  for (auto _ : state) {
    Check(state, WarpImage_Parallel(pool.get(), src, dst, turn, WarpMode::kBilinear));
  }
}

// Positions in a plane `scale` times the map's size, slightly turned about its centre.
SourceMap TurnedMap(Size size, double scale) {
  constexpr double kTurn = 0.01;  // radians
  SourceMap map;
  // An empty map stands for a failed allocation; the loops below need the planes to exist.
  if (map.Allocate(size) != Status::kOk) return {};
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      const double dx = x - size.width / 2.0, dy = y - size.height / 2.0;
      // For so small an angle the sine is taken as the angle and the cosine as 1. With a 1000 by
      // 750 map and a scale of 4, pixel (0, 0) has dx = -500 and dy = -375, which gives x = 4 *
      // 3.75 = 15 and y = 4 * -5 = -20. Positions near the edges can therefore lie outside the
      // source.
      map.x.At(x, y) = static_cast<float>(scale * (size.width / 2.0 + dx - kTurn * dy));
      map.y.At(x, y) = static_cast<float>(scale * (size.height / 2.0 + dy + kTurn * dx));
    }
  }
  return map;
}

// As the capture takes the main view from the whole frame to the matched size.
void Remap_Nv21Avg2x2(benchmark::State& state) {
  const PoolOwner pool = MakePool(kMatchThreads);
  const TestImage& src = SceneOf(kCaptureFrame).main;
  // 4000 / 1000 = 4, divided as doubles so that sizes without a whole ratio would also keep their
  // exact scale.
  const SourceMap map = TurnedMap(kMatchedView, double(kCaptureFrame.width) / kMatchedView.width);
  const TestImage dst(TD_COLOR_FMT_NV21, kMatchedView);
  // Depends only on the map and the frame size, so it is worked out once and left out of the
  // timing.
  const int margin = RemapMargin(map, kCaptureFrame);
  for (auto _ : state) {
    Check(state, RemapNv21Avg2x2_Parallel(pool.get(), LumaOf(src), LumaOf(dst), ChromaOf(src),
                                          ChromaOf(dst), map, margin));
  }
}

// As the capture moves its four result planes back to the main view.
void Remap_Rotate(benchmark::State& state) {
  const PoolOwner pool = MakePool(kMatchThreads);
  const SourceMap map = TurnedMap(kMatchedView, 1);
  TestPlane8 levels(kMatchedView), raw(kMatchedView), texture(kMatchedView);
  TestPlane<int32_t> confidence(kMatchedView);
  for (auto _ : state) {
    // The four planes are passed without separate destinations and are not refilled between
    // iterations. The map has a scale of 1, as source and result are the same size.
    Check(state, RemapRotate(pool.get(), map, 0, levels, confidence, raw, texture));
  }
}

void Rotate_Quarter(benchmark::State& state) {
  const ConstPlane8 src = LumaOfScene(kMatchedView);
  // A quarter turn swaps the sides: 1000 by 750 becomes 750 by 1000.
  TestPlane8 dst(RotatedSize(kMatchedView, 90));
  for (auto _ : state) RotatePlane<uint8_t>(90, src, dst);
}

void Faces_Find(benchmark::State& state) {
  // Made outside the loop, so the timing covers finding faces but not setting up the finder.
  FaceFinder finder;
  const TestImage& main = SceneOf(kCaptureFrame).main;
  for (auto _ : state) benchmark::DoNotOptimize(finder.Find(main).count);
}

void Video_FinalBlend(benchmark::State& state) {
  constexpr int kThreshold = 4;
  const PoolOwner pool = MakePool(kVideoThreads);
  const Size half = {kVideoFrame.width / 2, kVideoFrame.height / 2};
  const TestPlane8 strength = TestPlane8::Noise(half, 2);
  // Filled once and not restored, so each iteration blends into what the previous one left. The
  // strength plane has half the width and height, 960 by 540.
  TestPlane8 out = TestPlane8::Noise(kVideoFrame, 3);
  for (auto _ : state) {
    Check(state, VideoCompose_FinalBlend(pool.get(), kVideoBands, LumaOfScene(kVideoFrame),
                                         strength, kThreshold, out));
  }
}

void Video_Upscale2x(benchmark::State& state) {
  const PoolOwner pool = MakePool(kVideoThreads);
  const TestPlane8 half = TestPlane8::Noise({kVideoFrame.width / 2, kVideoFrame.height / 2}, 4);
  TestPlane8 out(kVideoFrame);
  for (auto _ : state) Check(state, VideoResize_Exact2x(pool.get(), kVideoBands, half, out));
}

// Real time is needed because pool threads share the work: the default CPU time counts only the
// benchmark's own thread. Functions that take a size besides the state do not fit this signature,
// so CopyLuma is registered directly.
benchmark::internal::Benchmark* Add(const char* name, void (*run)(benchmark::State&)) {
  return benchmark::RegisterBenchmark(name, run)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Cases run in the order of registration, so each CopyLuma case comes just before the kernels
// whose input has its size.
[[maybe_unused]] const bool kRegistered = [] {
  benchmark::RegisterBenchmark("CopyLuma/matched_view", CopyLuma, kMatchedView)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  Add("MatchingCosts_Prepare", MatchingCosts_Prepare);
  Add("CrossArms_Grow", CrossArms_Grow);
  Add("Aggregate_VerticalFirst", Aggregate_VerticalFirst);
  Add("Aggregate_HorizontalFirst", Aggregate_HorizontalFirst);
  Add("BilateralSolver_Build", BilateralSolver_Build);
  Add("BilateralSolver_Solve", BilateralSolver_Solve);
  Add("Map_Smooth", Map_Smooth);
  Add("Corners_Select", Corners_Select);
  Add("PyrLK_Track", PyrLK);
  Add("Homography_Warp", Homography_Warp);
  Add("Remap_Nv21Avg2x2", Remap_Nv21Avg2x2);
  Add("Remap_Rotate", Remap_Rotate);
  Add("Rotate_Quarter", Rotate_Quarter);
  benchmark::RegisterBenchmark("CopyLuma/capture_frame", CopyLuma, kCaptureFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  Add("Faces_Find", Faces_Find);
  benchmark::RegisterBenchmark("CopyLuma/video_frame", CopyLuma, kVideoFrame)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  Add("Video_FinalBlend", Video_FinalBlend);
  Add("Video_Upscale2x", Video_Upscale2x);
  return true;
}();

}  // namespace
}  // namespace lumiset
