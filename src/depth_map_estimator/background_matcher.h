// The thread on which a matcher works while the estimator goes on with later frames.
#pragma once

#include <atomic>

#include "cvp/depth_job.h"
#include "depth_map_estimator/census/census_job.h"
#include "depth_map_estimator/depth_map_estimator.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// Runs one job at a time. A job's planes are the matcher's from Start until Finish has returned.
class BackgroundMatcher {
 public:
  ~BackgroundMatcher() { Stop(); }

  // False when memory or threads run out.
  bool CreatePool(MemContext context);

  // How the census matcher works; no job may be pending.
  void SetUpCensus(MemContext context, int cost_scale, bool preview) {
    census_.context = context;
    census_.cost_scale = cost_scale;
    census_.preview = preview;
  }

  // No job may be pending.
  void Start(MatcherKind kind, const MatcherJob& job);

  // Whether Finish would have to wait.
  bool IsBusy() const { return busy_.load(std::memory_order_acquire); }

  // Waits for the pending job and gives its verdict; kUndecided if there is none.
  SceneVerdict Finish();

  // Of the last finished job: kOk if it wrote its map.
  Status outcome() const { return outcome_; }

  // Drops a pending job's verdict, and all that the matchers remember from job to job.
  void Stop();

 private:
  static void RunTask(void* self);
  Status Match();

  PoolOwner pool_;
  TaskId task_ = kNoTask;
  std::atomic<bool> busy_ = false;

  // The task's own while it is pending.
  MatcherKind kind_ = MatcherKind::kHardware;
  MatcherJob job_;
  Status outcome_ = Status::kFailure;
  CvpFrontEnd front_end_;
  CensusMatcher census_;
};

}  // namespace lumiset
