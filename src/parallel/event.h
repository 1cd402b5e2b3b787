// An event by which one thread wakes another. It resets itself when it has been waited for.
#pragma once

#include <cstdint>

#include "base/buffer.h"
#include "base/status.h"

namespace lumiset {

struct Event;

inline constexpr int32_t kWaitForever = -1;

// Not signalled at first. Null when out of memory. The others give kInvalidArgument for null.
Event* Event_Create();
Status Event_Destroy(Event* event);

using EventOwner = Owner<Event, Event_Destroy>;

// With kWaitForever blocks until the event is signalled; any other timeout does not wait at all.
// Either way the event is then no longer signalled.
Status Event_Wait(Event* event, int32_t timeout);

// Wakes one waiter. A signal that comes before the wait is kept for it.
Status Event_Signal(Event* event);

}  // namespace lumiset
