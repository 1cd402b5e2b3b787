/*
 * Wraps pthread start and join, with a handle of 0 for a thread that never started.
 */
#include "parallel/thread.h"

namespace lumiset {

ThreadHandle Thread_Create(void* (*routine)(void*), void* argument) {
  ThreadHandle thread = 0;
  return routine && pthread_create(&thread, nullptr, routine, argument) == 0 ? thread : 0;
}

void Thread_Join(ThreadHandle thread) {
  if (thread) pthread_join(thread, nullptr);
}

}  // namespace lumiset
