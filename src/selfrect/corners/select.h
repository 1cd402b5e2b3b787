// The strongest well-separated corners of an image.
#pragma once

#include <vector>

#include "selfrect/corners/response.h"

namespace lumiset {

struct CornerParams {
  int max_corners = 1000;
  double quality_level = 0.004;  // of the strongest response, that a corner must exceed
  double min_distance = 15;      // in pixels; below 1 there is no such rule
  ResponseParams response;
};

struct CornerRecord {
  float x;
  float y;
  float response;
};

// Replaces `corners` by local maxima of the response, the strongest first. A response above 200 is
// always good enough, and the outermost pixels are never taken. With a mask, of the image's size,
// only pixels where it is not 0 count. kInvalidArgument for parameters out of range.
Status CornerSelect(MemContext context, ConstPlane8 image, const CornerParams& params,
                    std::vector<CornerRecord>& corners, ConstPlane8 mask = {});

// An arena of this many bytes is enough for one such call.
size_t CornerWorkSize(Size size, const CornerParams& params);

}  // namespace lumiset
