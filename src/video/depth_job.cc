/*
 * Runs one depth estimate at a time on a worker thread and leaves its result for the frame loop.
 * Start copies the input and submits the job; Estimate computes the map, widens it and measures
 * its range in next_. After Join the caller takes the result with Collect, or drops it with
 * Discard. The thread shares the plain members with the caller, so only running_ may be read while
 * a job is pending.
 */
#include "video/depth_job.h"

#include <algorithm>
#include <utility>

#include "base/histogram.h"
#include "base/saturate.h"
#include "video/frame_images.h"

namespace lumiset {
namespace {

constexpr int kOutlierPerMille = 5;
constexpr int kLeastSpan = 60;  // the levels that a narrow map is widened to
constexpr int kLevels = 256;

// A map whose range spans fewer disparities than this is blurred as if it spanned as many.
constexpr double kLeastRangeDisparities = 2;

// The levels that kLeastRangeDisparities take up in a map that was stretched by `slope`.
int RangeScale(const DepthMapEstimator& estimator, float slope) {
  const int64_t disparities = int64_t{DepthMapEstimator_GetMaxDisparity(estimator)} -
                              DepthMapEstimator_GetMinDisparity(estimator) + 1;
  // Levels per disparity. With 32 disparities it is 8, and a slope of 1.5 then gives 2 * 12 = 24.
  const int step = kLevels / std::max<int64_t>(disparities, 1);
  return static_cast<int>(kLeastRangeDisparities * (slope * step));
}

}  // namespace

float VideoMap_Widen(Plane8 map) {
  const auto [lower, upper] = VideoMap_PercentileRange(map, kOutlierPerMille);
  const int span = upper - lower;
  // A span of 0 would divide by zero below.
  if (span <= 0 || span >= kLeastSpan) return 1;

  const int margin = (kLeastSpan - span) / 2;
  const int wide_span = span + 2 * margin;
  // Moves the range inward where it would leave 0 to 255. Levels 100 to 140 become 90 to 150 with
  // slope 1.5, but 5 to 45 become 0 to 60.
  const int low = std::clamp(lower - margin, 0, 255 - wide_span);
  const float slope = static_cast<float>(kLeastSpan) / span;
  LevelTable table;
  for (int level = 0; level < kLevels; ++level) {
    // Levels beyond the percentiles collapse onto the two ends.
    table[level] =
        level >= upper ? low + wide_span : ClampToByte(slope * std::max(level - lower, 0) + low);
  }
  MapLevels(map, map, table);
  return slope;
}

Status DepthJob::Prepare(MemContext context, ParallelEngine* pool, EstimatorOwner estimator,
                         const ImageDescriptor& main, const ImageDescriptor& aux) {
  pool_ = pool;
  estimator_ = std::move(estimator);
  RETURN_IF_ERROR(VideoEngine_ImageAlloc(context, SizeOf(main), main.format, main_));
  RETURN_IF_ERROR(VideoEngine_ImageAlloc(context, SizeOf(aux), main.format, aux_));
  // Asks the stored estimator for the size, so it must have been moved in before.
  return next_.map.Allocate(context, SizeOf(DepthMapEstimator_GetResultImage(*estimator_)));
}

void DepthJob::Start(const ImageDescriptor& main, const ImageDescriptor& aux,
                     const FaceTable& faces, bool reset) {
  VideoEngine_ImageCopy(main_, main);
  CopyPlane(LumaOf(aux), LumaOf(aux_));  // nothing reads its colours
  faces_ = faces;
  reset_ = reset;
  // Set before submitting, since a quick job may clear it before Submit returns, and setting it
  // later would leave it true.
  running_ = true;
  id_ = ParallelEngine_Submit(pool_, VideoEngine_DisparityJob, this);
  if (!IsPending()) running_ = false;
}

void DepthJob::Join() {
  // The id is cleared here, so a second Join, such as the destructor's, does nothing.
  if (IsPending()) static_cast<void>(ParallelEngine_Wait(pool_, std::exchange(id_, kNoTask)));
}

bool DepthJob::Collect(DepthEstimate& estimate) {
  if (!std::exchange(results_ready_, false)) return false;
  // The old map goes back to next_ and is written by the next job, which is why the sizes must
  // agree.
  std::swap(estimate, next_);
  return true;
}

void DepthJob::VideoEngine_DisparityJob(void* job) {
  DepthJob& self = *static_cast<DepthJob*>(job);
  if (CatchExceptions([&] { self.status_ = self.Estimate(); }) != Status::kOk) {
    self.status_ = EstimateStatus::kOutOfMemory;
  }
  self.results_ready_ = self.status_ == EstimateStatus::kOk;
  // Cleared last: a thread that sees the job no longer running finds its status and result
  // written.
  self.running_ = false;
}

EstimateStatus DepthJob::Estimate() {
  if (reset_) ResetEstimator();
  DepthMapEstimator_SetFaces(*estimator_, faces_.View());
  const EstimateStatus status = DepthMapEstimator_Compute(*estimator_, main_, aux_, 0);
  if (status != EstimateStatus::kOk) return status;

  CopyPlane(LumaOf(DepthMapEstimator_GetResultImage(*estimator_)), next_.map.View());
  next_.has_spread = DepthMapEstimator_HasDepthSpread(*estimator_);
  // Widening changes the map in place, so the range is taken after it.
  next_.range_scale = RangeScale(*estimator_, VideoMap_Widen(next_.map));
  next_.range = VideoMap_PercentileRange(next_.map, kOutlierPerMille);
  return status;
}

}  // namespace lumiset
