// The depth estimate that runs beside the frames.
#pragma once

#include <atomic>

#include "base/buffer.h"
#include "cvp/matcher_job.h"
#include "depth_map_estimator/depth_map_estimator.h"
#include "filters/percentiles.h"
#include "imagelib/image.h"
#include "parallel/parallel_engine.h"
#include "video/render/depth_estimate.h"

namespace lumiset {

// The levels between which all but `per_mille` of a map lie, at either end.
inline Percentiles VideoMap_PercentileRange(ConstPlane8 map, int per_mille) {
  return HistPercentiles(map, per_mille);
}

// Stretches a map that spans few levels about its centre. Gives the factor, 1 if it is unchanged.
float VideoMap_Widen(Plane8 map);

// Runs the estimator on copies of one pair at a time. A job is pending from Start until Join, and
// meanwhile its results and the estimator must be left alone.
class DepthJob {
 public:
  ~DepthJob() { Join(); }

  // `pool` has one thread and outlives this. Both copies get the format of `main`.
  Status Prepare(MemContext context, ParallelEngine* pool, EstimatorOwner estimator,
                 const ImageDescriptor& main, const ImageDescriptor& aux);

  const ImageDescriptor& main_copy() const { return main_; }
  const ImageDescriptor& aux_copy() const { return aux_; }
  Size map_size() const { return next_.map.size(); }

  // With `reset`, the job first resets the estimator, which can mean waiting for its matcher.
  void Start(const ImageDescriptor& main, const ImageDescriptor& aux, const FaceTable& faces,
             bool reset);
  bool IsPending() const { return id_ >= 0; }
  bool IsRunning() const { return running_; }
  void Join();

  // Of the last job; kOk before the first.
  EstimateStatus status() const { return status_; }

  // Exchanges `estimate`, whose map has map_size, for the last job's if that has left one.
  bool Collect(DepthEstimate& estimate);
  void Discard() { results_ready_ = false; }

  void ResetEstimator() { DepthMapEstimator_Reset(*estimator_); }

 private:
  static void VideoEngine_DisparityJob(void* job);
  EstimateStatus Estimate();

  ParallelEngine* pool_ = nullptr;
  TaskId id_ = kNoTask;
  std::atomic<bool> running_ = false;
  EstimatorOwner estimator_;

  ImageBuffer main_;
  ImageBuffer aux_;
  FaceTable faces_;
  bool reset_ = false;

  DepthEstimate next_;
  EstimateStatus status_ = EstimateStatus::kOk;
  bool results_ready_ = false;
};

}  // namespace lumiset
