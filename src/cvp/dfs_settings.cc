/*
 * Derives the engine's settings from the configuration file, with a default for each missing key.
 * The number of disparities comes from the file if it gives a usable one, and otherwise from the
 * job's range.
 */
#include "cvp/dfs_settings.h"

#include <algorithm>

#include "base/saturate.h"
#include "cvp/pair_layout.h"

namespace lumiset {
namespace {

constexpr char kSection[] = "Preview";
constexpr uint32_t kLeastDisparities = 4;
constexpr int kSideMultiple = 4;

int32_t ValueOf(const MyINIParser& file, const char* key, int32_t fallback) {
  return file.Integer(kSection, key).value_or(fallback);
}

int32_t PositiveValueOf(const MyINIParser& file, const char* key, int32_t fallback, int multiple) {
  const int32_t value = ValueOf(file, key, fallback);
  // With a multiple of 4, a width of 642 is dropped for the fallback, not rounded.
  return value > 0 && value % multiple == 0 ? value : fallback;
}

// The width of the job's range in the hardware's pixels, rounded to whole steps.
uint64_t ScaledRange(const MatcherJob& job, int image_width, int step) {
  const uint32_t range = static_cast<uint32_t>(job.max_disparity) - job.min_disparity;
  // After a quarter turn the map's height runs along the image's width.
  const int extent = IsQuarterTurn(job.rotation) ? job.map.height : job.map.width;
  const float scale = static_cast<float>(image_width) / extent;
  // A range of 31 on a map 320 wide becomes 62 in an image of 640. In steps of 4 that is 15.5,
  // rounded to 16, so the result is 64.
  return uint64_t{Saturate<uint32_t>(range * scale / step + 0.5f)} * step;
}

uint32_t MaxDisparity(const MyINIParser& file, const MatcherJob& job, int image_width) {
  const uint32_t bound = ValueOf(file, "nMaxValidDisparity", 64);
  const uint32_t wanted = ValueOf(file, "nMaxDisparity", 0);
  if (wanted >= kLeastDisparities && wanted <= bound) return wanted;
  const uint64_t range = ScaledRange(job, image_width, PositiveValueOf(file, "stepDisp", 4, 1));
  // The lower limit is applied last, so it wins even over a smaller bound.
  return std::max<uint32_t>(std::min<uint64_t>(range, bound), kLeastDisparities);
}

}  // namespace

DfsSettings DeriveDfsSettings(const MyINIParser& file, const MatcherJob& job) {
  DfsSettings settings;
  settings.image_size = {PositiveValueOf(file, "imgWidth_CVP", 640, kSideMultiple),
                         PositiveValueOf(file, "imgHeight_CVP", 384, kSideMultiple)};
  // Needs the image width set just above.
  settings.max_disparity = MaxDisparity(file, job, settings.image_size.width);
  settings.disparity_offset = ValueOf(file, "nDisparityOffset", 0);
  settings.occlusion_min_threshold = ValueOf(file, "nOcclusionMinThreshold", 40);
  settings.occlusion_threshold = ValueOf(file, "nOcclusionThreshold", 50);
  settings.occlusion_mask = ValueOf(file, "bOcclusionMaskEnable", 1) != 0;
  settings.median_filter = ValueOf(file, "bMedianFilterEnable", 1) != 0;
  settings.occlusion_filling = ValueOf(file, "bOcclusionFillingEnable", 0) != 0;
  return settings;
}

}  // namespace lumiset
