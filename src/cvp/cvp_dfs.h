// A session of the processor's depth-from-stereo engine.
#pragma once

#include "base/buffer.h"
#include "cvp/dfs_settings.h"
#include "cvp/feature.h"
#include "cvp/post_process/post_processor.h"
#include "cvp/processor.h"
#include "parallel/event.h"

namespace lumiset {

class CVPDfs final : public CVPFeature_Interface {
 public:
  // The path must stay valid until Configure has returned.
  explicit CVPDfs(const char* config_path);
  ~CVPDfs() override;

  Status Configure(const MatcherJob& job) override;
  Status Start() override;
  Status PrepareInput(const MatcherJob& job) override;
  Status Run() override;
  Status UnpackOutput() override;
  Status PostProcess(MatcherJob& job) override;
  void Release() override;

 private:
  static void OnCompletion(uint32_t status, const DfsOutput* output, CvpDfsEngine* engine,
                           void* session_data, void* frame_data);

  Status AllocateShared(uint32_t bytes, uint8_t*& buffer);
  Status AllocateImage(CvpImage& image);
  Status LoadImage(ConstPlane8 plane, const CvpImage& image);

  const char* config_path_;
  DfsSettings settings_;
  Size match_size_;
  int rotation_ = 0;

  CvpSession* session_ = nullptr;
  CvpDfsEngine* engine_ = nullptr;
  CvpImage left_;
  CvpImage right_;
  DfsOutput output_;

  EventOwner completed_;
  uint32_t completion_status_ = 0;  // handed over by `completed_`

  PlaneBuffer<uint8_t> turned_;  // one image of the pair, at rotations 1 and 3
  PlaneBuffer<uint8_t> disparity_;
  PlaneBuffer<uint8_t> validity_;
  PostProcessor post_processor_;
};

}  // namespace lumiset
