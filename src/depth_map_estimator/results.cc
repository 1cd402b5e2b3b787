// Reading an estimator's map and range.

#include <array>

#include "depth_map_estimator/context.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr int kLevels = 256;

// How many bins from `bin` on hold no more than `share` pixels together; 0 if all of them do.
template <typename Iterator>
int BinsWithin(Iterator bin, size_t share) {
  size_t sum = 0;
  for (int passed = 0; passed < kLevels; ++passed) {
    sum += *bin++;
    if (sum > share) return passed;
  }
  return 0;
}

// Rewrites a luma-first image as NV21 in its own bytes: the luma of each pixel, then a row of
// chroma pairs for every two rows, each from the top left pixel of its block.
const ImageDescriptor& ColorToNv21(ImageDescriptor& record) {
  if (record.format != TD_COLOR_FMT_YUV24) return record;
  const Plane<const Pixel3> pixels = PlaneCast<const Pixel3>(LumaOf(record));
  const Size size = SizeOf(record);
  const Size pairs = size.Halved();
  Buffer<ChromaPair> chroma;
  if (chroma.Allocate(kProcessHeap, pairs.Area()) != Status::kOk) return record;
  for (int y = 0; y < pairs.height; ++y) {
    for (int x = 0; x < pairs.width; ++x) {
      const Pixel3 p = pixels.At(2 * x, 2 * y);
      chroma[y * pairs.width + x] = {p.channel[2], p.channel[1]};
    }
  }
  // Each luma byte goes to an index no later than the one it is read from.
  uint8_t* bytes = record.plane[0];
  for (size_t i = 0; i < size.Area(); ++i) bytes[i] = bytes[3 * i];
  const ChromaPlane out = {reinterpret_cast<ChromaPair*>(bytes + size.Area()), pairs.width,
                           pairs.height, size.width};
  for (int y = 0; y < pairs.height; ++y) {
    std::copy_n(chroma.data() + y * pairs.width, pairs.width, out.Row(y));
  }
  record = DescribeImage(TD_COLOR_FMT_NV21, Plane8::Packed(bytes, size), out);
  return record;
}

}  // namespace

const ImageDescriptor& DepthMapEstimator_MainColorToNV21(DepthMapEstimator& estimator) {
  return ColorToNv21(estimator.main_color);
}

const ImageDescriptor& DepthMapEstimator_AuxColorToNV21(DepthMapEstimator& estimator) {
  return ColorToNv21(estimator.aux_color);
}

const ImageDescriptor& DepthMapEstimator_GetResultImage(const DepthMapEstimator& estimator) {
  return estimator.result_image;
}

const DepthMapResult& DepthMapEstimator_GetResultMap(DepthMapEstimator& estimator,
                                                     ResultKind kind) {
  const uint8_t* map = estimator.planes.result.data;
  const size_t count = estimator.working_size.Area();
  if (kind == ResultKind::k8Bit) std::copy_n(map, count, estimator.result_copy.map8);
  if (kind == ResultKind::k16Bit) std::copy_n(map, count, estimator.result_copy.map16);
  return estimator.result_copy;
}

int DepthMapEstimator_GetMinDisparity(const DepthMapEstimator& estimator) {
  return estimator.rectification.range.min;
}

int DepthMapEstimator_GetMaxDisparity(const DepthMapEstimator& estimator) {
  return estimator.rectification.range.max;
}

int DepthMapEstimator_GetLevelStep(const DepthMapEstimator& estimator) {
  const int span = estimator.rectification.range.Span();
  return span == 0 ? 0 : kLevels / span;
}

bool DepthMapEstimator_HasDepthSpread(const DepthMapEstimator& estimator) {
  const int disparities = estimator.rectification.range.Span() + 1;
  if (disparities < 1) return false;
  const size_t count = estimator.working_size.Area();
  std::array<uint32_t, kLevels> histogram = {};
  for (uint8_t level : std::span(estimator.planes.result.data, count)) ++histogram[level];

  // The search from the near end stops short of the last level.
  const int near = BinsWithin(histogram.begin(), count / 10) % (kLevels - 1);
  const int far = kLevels - 1 - BinsWithin(histogram.rbegin(), count / 10);
  const int step = std::max(kLevels / disparities, 1);
  const int needed = estimator.rotation == 3 && estimator.faces.count == 0 ? 2 : 1;
  return far / step - near / step >= needed;
}

}  // namespace lumiset
