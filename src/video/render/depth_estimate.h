// What a depth job hands to the renderer.
#pragma once

#include "base/buffer.h"
#include "filters/percentiles.h"

namespace lumiset {

struct DepthEstimate {
  bool HasRange() const { return range.high > range.low; }

  PlaneBuffer<uint8_t> map;  // larger is farther
  Percentiles range;         // of its levels, outliers aside
  int range_scale = 0;       // a range of fewer levels than this is blurred as if it had as many
  bool has_spread = false;   // whether the scene has any depth to speak of
};

}  // namespace lumiset
