// How the hardware is set up: from the configuration file's section "Preview" and the first job.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "cvp/ini_parser.h"
#include "cvp/matcher_job.h"

namespace lumiset {

struct DfsSettings {
  Size image_size;             // at which the hardware matches; its sides are multiples of 4
  uint32_t max_disparity = 0;  // at least 4
  uint32_t disparity_offset = 0;
  uint32_t occlusion_min_threshold = 0;
  uint32_t occlusion_threshold = 0;
  bool occlusion_mask = false;
  bool median_filter = false;
  bool occlusion_filling = false;

  bool operator==(const DfsSettings&) const = default;
};

// A key that is missing, or whose value cannot be used, takes its default. Unless the file says
// otherwise, the hardware searches the job's range, scaled to the hardware's image.
DfsSettings DeriveDfsSettings(const MyINIParser& file, const MatcherJob& job);

}  // namespace lumiset
