// Repeats one kind of work on one or more handles, each on a thread of its own, and prints the
// memory in use beyond the caller's images.

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/clients.h"

namespace lumiset {
namespace {

constexpr char kUsage[] =
    "usage: lumiset_soak capture|render|video WIDTH HEIGHT ROUNDS [HANDLES]\n";
constexpr int kReports = 5;

// A figure of the kernel's account of this process.
double Megabytes(std::string_view field) {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word && word != field) continue;
  double kilobytes = 0;
  status >> kilobytes;
  return kilobytes * 1024 / 1e6;
}

void ForgetPeak() {
  constexpr int kResetPeakResident = 5;  // what clear_refs takes to start VmHWM afresh
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << kResetPeakResident;
}

struct Soak {
  std::string_view work;
  int rounds;
  Scene scene;
  std::vector<uint8_t> container;
  double baseline = 0;
  std::atomic<int> failures = 0;

  void Repeat(bool reports, const std::function<int32_t(int)>& step) {
    for (int round = 1; round <= rounds; ++round) {
      failures += step(round) != LUMISET_OK;
      if (!reports || round % std::max(rounds / kReports, 1) != 0) continue;
      std::printf("after %d: %.1f MB resident, %.1f MB at the peak\n", round,
                  Megabytes("VmRSS:") - baseline, Megabytes("VmHWM:") - baseline);
    }
  }

  void Run(const ImageDescriptor& out, bool reports) {
    if (work == "video") {
      VideoClient camera;
      failures += camera.Init() || camera.Calibrate(scene) || !camera.PlayUntilBlurred(scene, out);
      // Letting go of the focus request now and then makes the estimator start over.
      return Repeat(reports,
                    [&](int frame) { return camera.Process(scene, out, frame % 200 != 0); });
    }
    StillClient camera;
    if (work == "capture") {
      failures += camera.Init() || camera.Calibrate(scene);
      return Repeat(reports, [&](int) { return camera.Capture(scene, 0, /*find_faces=*/true); });
    }
    failures += camera.Init(LUMISET_STILL_RENDER);
    // The focus goes from the near card to the middle one and the far one, and round again.
    Repeat(reports, [&](int round) {
      const int card = kNearCard - (round - 1) % static_cast<int>(scene.cards.size());
      return camera.Render(container, scene.main, CentreOf(scene.cards[card]), 100, out);
    });
  }
};

int Main(std::string_view work, Size size, int rounds, int handles) {
  Soak soak = {work, rounds, MakeScene(AtFrameSize(size))};
  if (work == "render") soak.container = CaptureContainer(soak.scene);
  std::vector<TestImage> outs(handles);
  for (TestImage& out : outs) out = TestImage(TD_COLOR_FMT_NV21, size);
  ForgetPeak();
  soak.baseline = Megabytes("VmRSS:");

  std::vector<std::thread> threads(handles);
  for (int k = 0; k < handles; ++k) threads[k] = std::thread([&, k] { soak.Run(outs[k], k == 0); });
  for (std::thread& thread : threads) thread.join();
  std::printf("%d calls failed\n", soak.failures.load());
  return soak.failures > 0;
}

}  // namespace
}  // namespace lumiset

int main(int argc, char** argv) {
  const std::string_view work = argc == 5 || argc == 6 ? argv[1] : "";
  if (work != "capture" && work != "render" && work != "video") {
    std::fputs(lumiset::kUsage, stderr);
    return 2;
  }
  return lumiset::Main(work, {std::atoi(argv[2]), std::atoi(argv[3])}, std::atoi(argv[4]),
                       argc == 6 ? std::atoi(argv[5]) : 1);
}
