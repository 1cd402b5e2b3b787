/*
 * Runs one stereo pair at a time through the hardware engine and turns its output into a disparity
 * map. Configure fixes the sizes, rotation and settings, and Start creates the session, engine and
 * shared buffers from them. For each pair, PrepareInput fills the two input images, Run waits for
 * the engine, UnpackOutput converts its tiles into the disparity and validity planes, and
 * PostProcess writes the job's results from those. Release takes down what Start made in the
 * session.
 */
#include "cvp/cvp_dfs.h"

#include <utility>

#include "base/saturate.h"
#include "cvp/pair_layout.h"
#include "fastcv/fastcv.h"

namespace lumiset {
namespace {

constexpr uint32_t kFrameRateHint = 10;
constexpr int kTurnedStrideAlignment = 128;
constexpr uint32_t kSessionUserData = 0x4C554D49;

void* IgnoreEvent(void* event) { return event; }

Status Require(bool success) { return success ? Status::kOk : Status::kFailure; }

}  // namespace

CVPDfs::CVPDfs(const char* config_path) : config_path_(config_path) {
  fcvSetOperationMode(kFcvFavourProcessorSpeed);
}

CVPDfs::~CVPDfs() {
  Release();
  fcvCleanUp();
}

Status CVPDfs::Configure(const MatcherJob& job) {
  match_size_ = job.map.size();
  rotation_ = job.rotation;
  const Size output_size = OutputSizeFor(match_size_);
  RETURN_IF_ERROR(Require(!output_size.Empty()));
  // The parser lives only for this statement, so the path is not needed afterwards.
  settings_ = DeriveDfsSettings(MyINIParser(config_path_), job);

  if (IsQuarterTurn(rotation_)) {
    // A map of 640 by 360 turns into rows of 360 pixels, held in rows of 384.
    const Size padded = {RoundUp(match_size_.height, kTurnedStrideAlignment), match_size_.width};
    RETURN_IF_ERROR(turned_.Allocate(kProcessHeap, padded));
  }
  RETURN_IF_ERROR(disparity_.Allocate(kProcessHeap, output_size));
  RETURN_IF_ERROR(validity_.Allocate(kProcessHeap, output_size));
  return post_processor_.Allocate(match_size_);
}

// A failure returns at once and leaves what was made so far to Release, which the destructor
// calls.
Status CVPDfs::Start() {
  completed_.reset(Event_Create());
  if (!completed_) return Status::kOutOfMemory;
  session_ = cvpCreateSession(IgnoreEvent, &kSessionUserData);
  RETURN_IF_ERROR(Require(session_));
  RETURN_IF_ERROR(AllocateImage(left_));
  RETURN_IF_ERROR(AllocateImage(right_));

  const DfsConfig config = {left_.info,
                            right_.info,
                            settings_.max_disparity,
                            settings_.disparity_offset,
                            settings_.occlusion_mask,
                            settings_.median_filter,
                            settings_.occlusion_filling};
  DfsOutputSizes sizes;
  // The engine reports how large its outputs are, so their buffers can only be allocated after it.
  // It also keeps `this` for OnCompletion, so the object must stay where it is while the engine
  // exists.
  engine_ = cvpInitDfs(session_, &config, &sizes, kFrameRateHint, OnCompletion, this);
  RETURN_IF_ERROR(Require(engine_));
  RETURN_IF_ERROR(AllocateShared(sizes.disparity_bytes, output_.disparity));
  RETURN_IF_ERROR(AllocateShared(sizes.occlusion_bytes, output_.occlusion));
  return Require(cvpStartSession(session_) == 0);
}

Status CVPDfs::AllocateShared(uint32_t bytes, uint8_t*& buffer) {
  int32_t descriptor = 0;
  buffer = cvpMemAlloc(session_, bytes, &descriptor);
  return Require(buffer);
}

Status CVPDfs::AllocateImage(CvpImage& image) {
  const auto [width, height] = settings_.image_size;
  RETURN_IF_ERROR(Require(cvpQueryImageInfo(kCvpFormatGray, width, height, &image.info) == 0));
  // One buffer holds both planes.
  return AllocateShared(image.info.plane_bytes[0] + image.info.plane_bytes[1], image.buffer);
}

Status CVPDfs::PrepareInput(const MatcherJob& job) {
  // The buffers and settings were made for one size and rotation, so any other job is refused
  // before its pair is touched.
  RETURN_IF_ERROR(Require(job.map.size() == match_size_ && job.rotation == rotation_));
  AlignPair(job);
  RETURN_IF_ERROR(LoadImage(job.main, left_));
  return LoadImage(job.aux, right_);
}

Status CVPDfs::LoadImage(ConstPlane8 plane, const CvpImage& image) {
  if (IsQuarterTurn(rotation_)) {
    // Both images pass through turned_ one after the other, so its content lasts only until the
    // next call.
    const int32_t turn = rotation_ == 1 ? kFcvClockwise : kFcvCounterClockwise;
    RETURN_IF_ERROR(Require(fcvRotateImageu8(plane.data, plane.width, plane.height, plane.stride,
                                             turned_.data, turned_.stride, turn) == 0));
    // Cuts off the padding that rounds the rows up, or it would be scaled into the image.
    plane = turned_.Crop(Rect::Of(plane.size().Transposed()));
  }
  return Require(fcvScaleu8(plane.data, plane.width, plane.height, plane.stride, image.buffer,
                            image.info.width, image.info.height, image.info.stride,
                            kFcvBilinear) == 0);
}

Status CVPDfs::Run() {
  RETURN_IF_ERROR(
      Require(cvpDfs_Async(engine_, &left_, &right_, settings_.occlusion_min_threshold,
                           settings_.occlusion_threshold, &output_, &completion_status_) == 0));
  // The status may only be read after this wait, as OnCompletion writes it before it signals.
  RETURN_IF_ERROR(Event_Wait(completed_.get(), kWaitForever));
  return Require(completion_status_ == 0);
}

// The two pointers are the cookies by which a session knows its own completions.
void CVPDfs::OnCompletion(uint32_t status, const DfsOutput* /*output*/, CvpDfsEngine* /*engine*/,
                          void* session_data, void* frame_data) {
  auto* self = static_cast<CVPDfs*>(session_data);
  if (!self) return;
  // A completion with another frame's cookie is stored as 1, which Run takes for a failure.
  self->completion_status_ = frame_data == &self->completion_status_ ? status : 1;
  static_cast<void>(Event_Signal(self->completed_.get()));
}

Status CVPDfs::UnpackOutput() {
  UnpackTiles(output_, settings_.image_size, rotation_, disparity_, validity_);
  return Status::kOk;
}

Status CVPDfs::PostProcess(MatcherJob& job) {
  return post_processor_.Process(disparity_, validity_, settings_.max_disparity, job);
}

void CVPDfs::Release() {
  if (!session_) return;
  // Some buffers are null if Start stopped halfway. They belong to the session, so they are freed
  // before it is deleted, and the members are cleared so that a second call finds nothing to do.
  for (uint8_t** buffer : {&left_.buffer, &right_.buffer, &output_.disparity, &output_.occlusion}) {
    if (*buffer) cvpMemFree(session_, std::exchange(*buffer, nullptr));
  }
  cvpStopSession(session_);
  if (engine_) cvpDeInitDfs(std::exchange(engine_, nullptr));
  cvpDeleteSession(std::exchange(session_, nullptr));
}

}  // namespace lumiset
