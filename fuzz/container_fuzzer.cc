// Renders and flips damaged containers: a reader that trusts a size or an offset reads or writes
// outside the bytes it was given.
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "lumiset/lumiset.h"
#include "support/clients.h"

namespace lumiset {
namespace {

// Source and target formats are drawn separately from this list, which gives 25 pairings.
constexpr uint32_t kRenderFormats[] = {TD_COLOR_FMT_NV21, TD_COLOR_FMT_NV12, TD_COLOR_FMT_BGR24,
                                       TD_COLOR_FMT_RGB24, TD_COLOR_FMT_YUYV};

void RenderOnce(FuzzedDataProvider& input, void* handle, const std::vector<uint8_t>& container) {
  const Scene& scene = SmallScene();
  const Size size = {scene.main.width, scene.main.height};
  const TestImage src = TestImage::Noise(input.PickValueInArray(kRenderFormats), size, 1);
  const bool same_size = input.ConsumeBool();
  // The smaller target is 160x120 for the 320x240 scene, so the renderer also meets sizes that
  // differ.
  TestImage dst(input.PickValueInArray(kRenderFormats),
                same_size ? size : Size{size.width / 2, size.height / 2});
  // Reaches just past the limits: x from -10 to 330, y from -10 to 250, and an intensity one step
  // outside 0 to 100 at either end.
  const FocusPoint focus = {input.ConsumeIntegralInRange(-10, size.width + 10),
                            input.ConsumeIntegralInRange(-10, size.height + 10),
                            input.ConsumeIntegralInRange(-1, 101)};
  QNR_TASO_Process_T(handle, container.data(), static_cast<int32_t>(container.size()), &src, &focus,
                     &dst);
  // The handle is shared by all inputs, so it is reset before the next one uses it.
  QNR_TASO_Reset_T(handle);
}

}  // namespace
}  // namespace lumiset

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace lumiset;
  FuzzedDataProvider input(data, size);
  // Started once per process and kept, which spares each input the cost of Init. A failed start
  // aborts, since no input could then be rendered.
  static StillClient* renderer = [] {
    auto* client = new StillClient;
    if (client->Init(LUMISET_STILL_RENDER) != LUMISET_OK) std::abort();
    return client;
  }();

  std::vector<uint8_t> container = Damage(input, SmallContainer());
  // Flipping comes first, so the render below also reads containers that a flip has been through.
  if (input.ConsumeBool()) {
    QNR_TASO_FlipDisparityData_T(renderer->handle, container.data(),
                                 static_cast<int32_t>(container.size()),
                                 input.ConsumeIntegralInRange(-1, 2));
  }
  RenderOnce(input, renderer->handle, container);
  return 0;
}
