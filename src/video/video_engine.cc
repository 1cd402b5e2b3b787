/*
 * Creates an engine with its two thread pools, takes it down once its depth job has ended, and
 * reports its version.
 */
#include "video/video_engine.h"

#include <utility>

namespace lumiset {
namespace {

constexpr int kBandThreads = 3;

}  // namespace

Status VideoEngine_Create(MemContext context, std::unique_ptr<VideoEngine>& out) {
  auto engine = std::make_unique<VideoEngine>();
  engine->context = context;
  engine->job_pool.reset(ParallelEngine_Create(kProcessHeap, 1));
  engine->band_pool.reset(ParallelEngine_Create(kProcessHeap, kBandThreads));
  // The caller's pointer is set only when both pools exist, so a failure here leaves it as it was.
  if (!engine->job_pool || !engine->band_pool) return Status::kOutOfMemory;
  out = std::move(engine);
  return Status::kOk;
}

Status VideoEngine_Destroy(std::unique_ptr<VideoEngine>& engine) {
  if (!engine) return Status::kOk;
  // Until the first frame has made the stream, there is no job to wait for.
  if (engine->stream) engine->stream->job.Join();
  engine.reset();
  return Status::kOk;
}

VersionInfo VideoEngine_Version() {
  return {.major = 1,
          .minor = 3,
          .codebase = 125231002,
          .build = 174,
          .version = "Quenor_Video_Lumiset_1.3.125231002.174",
          .build_date = "04/24/2019",
          .notice = "Lumiset's video engine"};
}

}  // namespace lumiset
