// Reading an estimator's map and range.

#include <array>

#include "depth_map_estimator/context.h"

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

}  // namespace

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
