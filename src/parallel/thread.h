// Threads that report a failed start instead of throwing.
#pragma once

#include <pthread.h>

namespace lumiset {

using ThreadHandle = pthread_t;

// Starts a joinable thread. 0 for a null routine or when the thread cannot be started.
ThreadHandle Thread_Create(void* (*routine)(void*), void* argument);

// Waits for the thread to end. A handle of 0 is accepted.
void Thread_Join(ThreadHandle thread);

}  // namespace lumiset
