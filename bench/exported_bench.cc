// The exported calls at real frame sizes, beside a plain copy of the same frame.

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>

#include "support/clients.h"

namespace lumiset {
namespace {

using Clock = std::chrono::steady_clock;

constexpr Size kStillSizes[] = {{2000, 1500}, {4000, 3000}, {8000, 6000}};
constexpr Size kVideoSizes[] = {{1280, 720}, {1920, 1080}, {3840, 2160}};

// Width comes first and height second, the order in which Add passes them to Args.
Size SizeOf(const benchmark::State& state) { return {int(state.range(0)), int(state.range(1))}; }

// Scenes are slow to make, so the cases of one size run in a row and share theirs.
const Scene& SceneOf(const benchmark::State& state) {
  // Holds one scene, empty until the first call. A call for another size overwrites it, and
  // references handed out earlier then show the new scene.
  static Scene scene;
  const Size size = SizeOf(state);
  if (lumiset::SizeOf(scene.main) != size) scene = MakeScene(AtFrameSize(size));
  return scene;
}

// A failure reported before a timing loop leaves that loop with no iterations, so the cases check
// their setup with this too.
void Check(benchmark::State& state, int32_t status) {
  if (status != LUMISET_OK) state.SkipWithError("a call failed");
}

void CopyFrame(benchmark::State& state) {
  const Scene& scene = SceneOf(state);
  const TestImage out(TD_COLOR_FMT_NV21, SizeOf(state));
  for (auto _ : state) Check(state, static_cast<int32_t>(ImageCopy(out, scene.main)));
}

// With face detection. The first capture, which also builds the rectification maps, is not timed.
void Capture(benchmark::State& state) {
  const Scene& scene = SceneOf(state);
  StillClient camera;
  // The calls run in this order and stop at the first nonzero status. The || turns that status
  // into 1, which is enough for Check.
  Check(state, camera.Init() || camera.Calibrate(scene) || camera.Capture(scene));
  for (auto _ : state) Check(state, camera.Capture(scene, 0, /*find_faces=*/true));
}

void Render(benchmark::State& state, bool afresh) {
  const Scene& scene = SceneOf(state);
  const std::vector<uint8_t> container = CaptureContainer(scene);
  const TestImage out(TD_COLOR_FMT_NV21, SizeOf(state));
  StillClient gallery;
  const auto render = [&] {
    return gallery.Render(container, scene.main, CentreOf(scene.cards[kNearCard]), 100, out);
  };
  Check(state, gallery.Init(LUMISET_STILL_RENDER) || render());
  for (auto _ : state) {
    // The reset is inside the timed part, so FirstRender's figure includes it. Refocus continues
    // with the handle as the untimed render left it.
    if (afresh) QNR_TASO_Reset_T(gallery.handle);
    Check(state, render());
  }
}

void FirstRender(benchmark::State& state) { Render(state, true); }
void Refocus(benchmark::State& state) { Render(state, false); }

// At 30 frames a second, with the depth job running.
void VideoFrame(benchmark::State& state) {
  constexpr std::chrono::microseconds kFramePeriod{33'333};
  const Scene& scene = SceneOf(state);
  const TestImage out(TD_COLOR_FMT_NV21, SizeOf(state));
  VideoClient camera;
  Check(state, camera.Init() || camera.Calibrate(scene) || !camera.PlayUntilBlurred(scene, out));
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    Check(state, camera.Process(scene, out));
    // Taken before the sleep, so the manual time covers Process alone. A frame of 12 ms is
    // followed by about 21 ms of sleep; one that overruns the period gets none.
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    std::this_thread::sleep_until(start + kFramePeriod);
  }
}

benchmark::internal::Benchmark* Add(const char* name, void (*run)(benchmark::State&), Size size) {
  return benchmark::RegisterBenchmark(name, run)
      ->Args({size.width, size.height})
      ->Unit(benchmark::kMillisecond);
}

// Runs during static initialisation, before main. The sizes form the outer loops, which keeps the
// cases of one size together for SceneOf.
[[maybe_unused]] const bool kRegistered = [] {
  for (const Size size : kStillSizes) {
    Add("CopyFrame", CopyFrame, size)->UseRealTime();
    Add("Capture", Capture, size)->UseRealTime();
    Add("FirstRender", FirstRender, size)->UseRealTime();
    Add("Refocus", Refocus, size)->UseRealTime();
  }
  for (const Size size : kVideoSizes) {
    Add("CopyFrame", CopyFrame, size)->UseRealTime();
    Add("VideoFrame", VideoFrame, size)->UseManualTime();
  }
  return true;
}();

}  // namespace
}  // namespace lumiset
