// The two decisions that a stream takes by counting frames.
#pragma once

#include <cstdint>

#include "base/status.h"

namespace lumiset {

// When the depth estimate starts over: as a focus request begins, twice while the cameras settle
// at the start of a stream, and now and then while the estimate is frozen.
class RefreshSchedule {
 public:
  // To be asked once for each frame.
  bool IsDue(bool focus_request) {
    const bool settling = frame_ == kFirstSettlingFrame || frame_ == kSecondSettlingFrame;
    const bool due = settling || (focus_request ? !was_requested_ : idle_frames_ >= kIdleFrames);
    ++frame_;
    was_requested_ = focus_request;
    idle_frames_ = due ? 0 : idle_frames_ + !focus_request;
    return due;
  }

 private:
  // The frames, counted from 0, on which the estimate starts over while the cameras settle.
  static constexpr uint64_t kFirstSettlingFrame = 29;
  static constexpr uint64_t kSecondSettlingFrame = 59;
  static constexpr int kIdleFrames = 20;  // without a request, between two refreshes

  uint64_t frame_ = 0;
  int idle_frames_ = 0;
  bool was_requested_ = false;
};

// Keeps the blur from flickering on and off: success and failure are each reported only once they
// have lasted.
class StatusHysteresis {
 public:
  // The status to report for a frame that ended with `status`.
  Status Filter(Status status) {
    const bool failed = status != Status::kOk;
    if (failed != was_failing_) run_ = 0;
    was_failing_ = failed;
    if (run_ < kFramesIgnored) {
      ++run_;
    } else {
      reported_ = status;
    }
    return reported_;
  }

  // Whether the next frame's report can turn out to be a failure.
  bool MayReportFailure() const {
    return reported_ != Status::kOk || (was_failing_ && run_ == kFramesIgnored);
  }

 private:
  static constexpr int kFramesIgnored = 12;

  Status reported_ = Status::kOk;
  bool was_failing_ = false;
  int run_ = 0;
};

}  // namespace lumiset
