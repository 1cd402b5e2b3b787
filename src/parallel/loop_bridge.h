// Runs OpenCV loop bodies on one of our pools instead of OpenCV's workers.
#pragma once

#include <opencv2/core/utility.hpp>

#include "base/status.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Cuts `range` into `nstripes` nearly equal stripes (one an element if that is not positive, and
// never more than 16). A single stripe, or the whole range without a pool, runs on this thread.
Status parallel_for_pool(ParallelEngine* pool, const cv::Range& range,
                         const cv::ParallelLoopBody& body, double nstripes);

}  // namespace lumiset
