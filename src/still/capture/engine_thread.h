// The one thread that a disparity pass starts besides its caller's, for the grid build.
#pragma once

#include "parallel/thread.h"

namespace lumiset {

// 0 for a null routine or a thread that cannot be started; the pass then runs the routine itself.
inline ThreadHandle EngineThread_Start(void* (*routine)(void*), void* argument) {
  return Thread_Create(routine, argument);
}

// Waits for the routine to return. A handle of 0 is accepted.
inline void EngineThread_Join(ThreadHandle thread) { Thread_Join(thread); }

}  // namespace lumiset
