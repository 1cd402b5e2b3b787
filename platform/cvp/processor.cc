/*
 * Carries out the processor's interface in software, with one thread per engine in place of the
 * hardware. A queued pair passes through a single slot to that thread, which computes it, frees
 * the slot and then calls back. Counters shared by all sessions let tests make a chosen step fail,
 * hold frames and look for objects left unreleased.
 */
#include "cvp/processor.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "cvp/testing.h"
#include "depth_engine.h"

namespace {

constexpr int32_t kFailed = 1;
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint32_t kStrideAlignment = 256;

// Indexed by CvpStep, so kCompleteFrame has to remain the last enumerator.
constinit std::array<std::atomic<int>, static_cast<int>(CvpStep::kCompleteFrame) + 1>
    steps_until_failure = {};
constinit std::atomic<int> live_objects = 0;
constinit std::atomic<bool> hold_frames = false;
constinit std::atomic<int> held_frames = 0;

// Set to 3, the counter lets two calls pass, fails the third and then rests at 0. Callers test
// their pointers first, so a call refused for a null one does not use up a step.
bool FailsOnPurpose(CvpStep step) {
  std::atomic<int>& remaining = steps_until_failure[static_cast<int>(step)];
  return remaining > 0 && --remaining == 0;
}

// Polls on the engine's thread, so destroying an engine whose frame is held blocks until the hold
// is lifted.
void WaitWhileHeld() {
  if (!hold_frames) return;
  ++held_frames;
  while (hold_frames) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  --held_frames;
}

// Null is passed through uncounted, so a failed allocation does not upset the balance.
template <typename T>
T* Counted(T* object) {
  if (object) ++live_objects;
  return object;
}

template <typename T>
int32_t Delete(T* object) {
  if (!object) return kFailed;
  delete object;
  --live_objects;
  return 0;
}

}  // namespace

struct CvpSession {
  std::atomic<bool> started = false;
};

// The engine with the thread that stands for the hardware.
struct CvpDfsEngine {
 public:
  // Copies the descriptors but not the pixels: the image and output buffers must stay allocated
  // until the callback.
  struct Frame {
    CvpImage left;
    CvpImage right;
    cvp::CostLimits limits;
    DfsOutput output;
    void* data;
  };

  CvpDfsEngine(const CvpSession& session, const DfsConfig& config, DfsCallback on_completion,
               void* session_data)
      : session_(session),
        on_completion_(on_completion),
        session_data_(session_data),
        engine_(config),
        thread_([this] { Serve(); }) {}

  // Joining lets a queued frame finish, callback included. The callback must therefore not destroy
  // its own engine, as the thread would be joining itself.
  ~CvpDfsEngine() {
    {
      const std::lock_guard lock(mutex_);
      // Set under the lock, since otherwise the thread could test the condition, miss the
      // notification and sleep for good.
      stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
  }

  DfsOutputSizes OutputSizes() const { return engine_.OutputSizes(); }

  bool Queue(const Frame& frame) {
    if (!session_.started || !engine_.Fits(frame.left) || !engine_.Fits(frame.right)) return false;
    const std::lock_guard lock(mutex_);
    // The slot stays occupied while its frame is computed, so a second pair is refused until then,
    // not just until the thread wakes.
    if (queued_) return false;
    queued_ = frame;
    changed_.notify_one();
    return true;
  }

 private:
  // Returns a copy and leaves the slot full. A queued frame comes before stopping, so the result
  // is empty only when the engine is stopping with nothing queued, which ends Serve.
  std::optional<Frame> NextFrame() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queued_ || stopping_; });
    return queued_;
  }

  void Serve() {
    while (const std::optional<Frame> frame = NextFrame()) {
      WaitWhileHeld();
      const bool fails = FailsOnPurpose(CvpStep::kCompleteFrame);
      if (!fails) engine_.Compute(frame->left, frame->right, frame->limits, frame->output);
      {
        // The slot is freed before the callback, and the lock released, so that the callback can
        // queue the next pair without being refused or deadlocking.
        const std::lock_guard lock(mutex_);
        queued_.reset();
      }
      // A failed frame is reported too, with its outputs untouched. The output record passed here
      // is the thread's copy and lasts only for the call.
      on_completion_(fails ? kFailed : 0, &frame->output, this, session_data_, frame->data);
    }
  }

  // Held by reference, so the session must outlive its engines.
  const CvpSession& session_;
  DfsCallback on_completion_;
  void* session_data_;
  cvp::DepthEngine engine_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<Frame> queued_;
  bool stopping_ = false;
  std::thread thread_;  // last, since it uses all the rest
};

CvpSession* cvpCreateSession(CvpEventCallback /*on_event*/, const void* /*user_data*/) {
  if (FailsOnPurpose(CvpStep::kCreateSession)) return nullptr;
  return Counted(new (std::nothrow) CvpSession);
}

int32_t cvpStartSession(CvpSession* session) {
  if (!session || FailsOnPurpose(CvpStep::kStartSession)) return kFailed;
  session->started = true;
  return 0;
}

int32_t cvpStopSession(CvpSession* session) {
  // Fails if the session was not started. Only Queue looks at the flag, so a pair already queued
  // still completes.
  return session && session->started.exchange(false) ? 0 : kFailed;
}

int32_t cvpDeleteSession(CvpSession* session) { return Delete(session); }

int32_t cvpQueryImageInfo(uint32_t format, uint32_t width, uint32_t height, CvpImageInfo* info) {
  if (!info || format != kCvpFormatGray || FailsOnPurpose(CvpStep::kQueryImageInfo)) return kFailed;
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) return kFailed;
  // Rounds up to whole alignments: a width of 640 gives a stride of 768. With sides up to 16384
  // the plane's size is at most 2^28 and fits 32 bits.
  const uint32_t stride = (width + kStrideAlignment - 1) / kStrideAlignment * kStrideAlignment;
  *info = {.width = width, .height = height, .stride = stride, .plane_bytes = {stride * height}};
  return 0;
}

uint8_t* cvpMemAlloc(CvpSession* session, uint32_t bytes, int32_t* descriptor) {
  if (!session || bytes == 0 || FailsOnPurpose(CvpStep::kMemAlloc)) return nullptr;
  if (descriptor) *descriptor = -1;
  return Counted(static_cast<uint8_t*>(std::malloc(bytes)));
}

int32_t cvpMemFree(CvpSession* session, uint8_t* buffer) {
  if (!session || !buffer) return kFailed;
  std::free(buffer);
  --live_objects;
  return 0;
}

CvpDfsEngine* cvpInitDfs(CvpSession* session, const DfsConfig* config, DfsOutputSizes* sizes,
                         uint32_t /*frame_rate*/, DfsCallback on_completion, void* session_data) {
  if (!session || !config || !sizes || !on_completion) return nullptr;
  if (!cvp::DepthEngine::Supports(*config) || FailsOnPurpose(CvpStep::kInitDfs)) return nullptr;
  // Running out of memory or failing to start the thread throws; that becomes null here, as no
  // exception may cross the C interface.
  try {
    auto* engine = new CvpDfsEngine(*session, *config, on_completion, session_data);
    *sizes = engine->OutputSizes();
    return Counted(engine);
  } catch (const std::exception&) {
    return nullptr;
  }
}

int32_t cvpDeInitDfs(CvpDfsEngine* engine) { return Delete(engine); }

int32_t cvpDfs_Async(CvpDfsEngine* engine, const CvpImage* left, const CvpImage* right,
                     uint32_t min_threshold, uint32_t threshold, const DfsOutput* output,
                     void* frame_data) {
  if (!engine || !left || !right || !output || !output->disparity || !output->occlusion) {
    return kFailed;
  }
  if (FailsOnPurpose(CvpStep::kQueueFrame)) return kFailed;
  // When the engine refuses the pair, no callback follows.
  return engine->Queue({*left, *right, {min_threshold, threshold}, *output, frame_data}) ? 0
                                                                                         : kFailed;
}

void CvpTest_Fail(CvpStep step, int nth) { steps_until_failure[static_cast<int>(step)] = nth; }

int CvpTest_LiveObjects() { return live_objects; }

void CvpTest_HoldFrames(bool hold) { hold_frames = hold; }

int CvpTest_HeldFrames() { return held_frames; }
