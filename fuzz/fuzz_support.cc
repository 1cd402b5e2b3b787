#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "support/clients.h"

namespace lumiset {
namespace {

constexpr uint32_t kFormats[] = {
    TD_COLOR_FMT_BGR565,  TD_COLOR_FMT_RGB565, TD_COLOR_FMT_BGR24,  TD_COLOR_FMT_RGB24,
    TD_COLOR_FMT_BGRA32,  TD_COLOR_FMT_ARGB32, TD_COLOR_FMT_RGBA32, TD_COLOR_FMT_YUV24,
    TD_COLOR_FMT_YUYV,    TD_COLOR_FMT_YVYU,   TD_COLOR_FMT_UYVY,   TD_COLOR_FMT_VYUY,
    TD_COLOR_FMT_I420,    TD_COLOR_FMT_I440,   TD_COLOR_FMT_I422,   TD_COLOR_FMT_I444,
    TD_COLOR_FMT_YV12,    TD_COLOR_FMT_YV24,   TD_COLOR_FMT_GRAY,   TD_COLOR_FMT_32BIT,
    TD_COLOR_FMT_NV12,    TD_COLOR_FMT_NV21,   TD_COLOR_FMT_NV16,   TD_COLOR_FMT_NV61,
    TD_COLOR_FMT_YVU410SP};

// Large enough for a container (its map needs about 51200 pixels), small enough to be quick.
constexpr Size kSceneSize = {320, 240};

}  // namespace

const Scene& SmallScene() {
  static const Scene* scene = new Scene(MakeScene({.size = kSceneSize}));
  return *scene;
}

const std::vector<uint8_t>& SmallContainer() {
  static const std::vector<uint8_t>* container = [] {
    auto* bytes = new std::vector<uint8_t>(CaptureContainer(SmallScene()));
    if (bytes->empty()) std::abort();  // the fuzzers would test nothing
    return bytes;
  }();
  return *container;
}

uint32_t PickFormat(FuzzedDataProvider& input) {
  if (input.ConsumeIntegralInRange(0, 15) == 0) return input.ConsumeIntegral<uint32_t>();
  return input.PickValueInArray(kFormats);
}

TestImage PickImage(FuzzedDataProvider& input, int max_side) {
  const uint32_t format = PickFormat(input);
  const Size size = {input.ConsumeIntegralInRange(0, max_side),
                     input.ConsumeIntegralInRange(0, max_side)};
  TestImage image(format, size, input.ConsumeIntegralInRange(0, 9));
  // Now and then a size that the planes do not hold, as a careless caller might pass.
  if (input.ConsumeIntegralInRange(0, 31) == 0) image.width = input.ConsumeIntegral<int32_t>();
  return image;
}

std::vector<uint8_t> Damage(FuzzedDataProvider& input, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> damaged = bytes;
  const int edits = input.ConsumeIntegralInRange(0, 16);
  for (int i = 0; i < edits && !damaged.empty(); ++i) {
    // Most of what a reader checks is at the front: aim there more often.
    const size_t limit =
        input.ConsumeBool() ? std::min<size_t>(damaged.size(), 256) : damaged.size();
    damaged[input.ConsumeIntegralInRange<size_t>(0, limit - 1)] = input.ConsumeIntegral<uint8_t>();
  }
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      damaged.resize(input.ConsumeIntegralInRange<size_t>(0, damaged.size()));
      break;
    case 1:
      damaged.resize(damaged.size() + input.ConsumeIntegralInRange(0, 64), 0);
      break;
    default:
      break;
  }
  return damaged;
}

}  // namespace lumiset
