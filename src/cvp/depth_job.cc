/*
 * Runs a job through the matcher's steps in their fixed order, starting the hardware session on
 * first use and turning exceptions into a status.
 */
#include "cvp/depth_job.h"

#include <utility>

#include "cvp/cvp_dfs.h"

namespace lumiset {
namespace {

Status StartFrontEnd(CvpFrontEnd& front_end, MatcherJob& job) {
  decltype(front_end.dfs) dfs(new CVPDfs(front_end.config_path));
  RETURN_IF_ERROR(dfs->Configure(job));
  RETURN_IF_ERROR(dfs->Start());
  // The front end gets the session only once it has started, so a failed attempt is destroyed here
  // and Started() stays false.
  front_end.dfs = std::move(dfs);
  return Status::kOk;
}

Status MatchPair(CVPFeature_Interface& feature, MatcherJob& job) {
  RETURN_IF_ERROR(feature.PrepareInput(job));
  RETURN_IF_ERROR(feature.Run());
  RETURN_IF_ERROR(feature.UnpackOutput());
  return feature.PostProcess(job);
}

}  // namespace

void CvpFrontEnd::Deleter::operator()(CVPDfs* object) const { delete object; }

Status CvpDepthJob_Run(CvpFrontEnd& front_end, MatcherJob& job) {
  job.verdict = SceneVerdict::kUndecided;
  return CatchExceptions([&] {
    if (!front_end.Started()) RETURN_IF_ERROR(StartFrontEnd(front_end, job));
    return MatchPair(*front_end.dfs, job);
  });
}

}  // namespace lumiset
