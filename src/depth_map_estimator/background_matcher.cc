/*
 * Start stores the job and submits RunTask, which runs the chosen matcher and records its outcome;
 * Finish waits for that task before it reads the verdict.
 */
#include "depth_map_estimator/background_matcher.h"

namespace lumiset {

bool BackgroundMatcher::CreatePool(MemContext context) {
  pool_.reset(ParallelEngine_Create(context, 0));
  return pool_ != nullptr;
}

void BackgroundMatcher::Start(MatcherKind kind, const MatcherJob& job) {
  kind_ = kind;
  job_ = job;
  busy_.store(true, std::memory_order_relaxed);
  // With a single task outstanding the queue cannot be full.
  task_ = ParallelEngine_Submit(pool_.get(), RunTask, this);
}

SceneVerdict BackgroundMatcher::Finish() {
  if (task_ == kNoTask) return SceneVerdict::kUndecided;
  // Clearing task_ here lets Stop follow Finish without waiting for the same task twice.
  static_cast<void>(ParallelEngine_Wait(pool_.get(), std::exchange(task_, kNoTask)));
  return job_.verdict;
}

void BackgroundMatcher::Stop() {
  // The task works on both matchers, so it must end before they are released.
  Finish();
  CvpDepthJob_Release(front_end_);
  CensusDepthJob_Release(census_);
}

void BackgroundMatcher::RunTask(void* self) {
  auto& matcher = *static_cast<BackgroundMatcher*>(self);
  matcher.outcome_ = CatchExceptions([&] { return matcher.Match(); });
  // Stored after outcome_, so that whoever sees false through IsBusy's acquire also sees the
  // outcome.
  matcher.busy_.store(false, std::memory_order_release);
}

Status BackgroundMatcher::Match() {
  if (kind_ == MatcherKind::kHardware) return CvpDepthJob_Run(front_end_, job_);
  return CensusDepthJob_Run(census_, job_);
}

}  // namespace lumiset
