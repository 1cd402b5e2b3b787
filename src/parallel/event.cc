#include "parallel/event.h"

#include <condition_variable>
#include <mutex>
#include <new>

namespace lumiset {

struct Event {
  std::mutex mutex;
  std::condition_variable changed;
  bool signalled = false;
};

Event* Event_Create() { return new (std::nothrow) Event; }

Status Event_Destroy(Event* event) {
  if (!event) return Status::kInvalidArgument;
  delete event;
  return Status::kOk;
}

Status Event_Wait(Event* event, int32_t timeout) {
  if (!event) return Status::kInvalidArgument;
  return CatchExceptions([&] {
    std::unique_lock lock(event->mutex);
    if (timeout == kWaitForever) event->changed.wait(lock, [&] { return event->signalled; });
    event->signalled = false;
  });
}

Status Event_Signal(Event* event) {
  if (!event) return Status::kInvalidArgument;
  return CatchExceptions([&] {
    // Notified under the lock: the waiter may destroy the event as soon as it sees the signal.
    const std::lock_guard lock(event->mutex);
    event->signalled = true;
    event->changed.notify_one();
  });
}

}  // namespace lumiset
