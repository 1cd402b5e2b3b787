/*
 * Runs submitted functions on threads that are started once, with the pool. A task moves through
 * three rings: Submit puts it in `queued`, a worker takes it to `running` and, after the call, to
 * `finished`, from where Wait removes it. Each move between rings is made under the one mutex, so
 * a waiter cannot look while a task is between two of them. `work_queued` wakes workers and
 * `work_finished` wakes waiters. Destroy sets `stopping` and joins the workers before it frees the
 * pool.
 */
#include "parallel/parallel_engine.h"

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>

#include "parallel/thread.h"

namespace lumiset {
namespace {

struct ParallelTask {
  void (*function)(void*) = nullptr;
  void* argument = nullptr;
  TaskId id = kNoTask;
};

// Tasks in the order of their arrival.
class TaskRing {
 public:
  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == kMaxOutstandingTasks; }
  bool Holds(TaskId id) const { return Find(id) < count_; }

  // Does not check for room. Callers test Full() first, except for `running`, which has at most
  // one task for each of 16 workers and 32 places.
  void Push(const ParallelTask& task) { tasks_[Slot(count_++)] = task; }

  ParallelTask PopOldest() {
    const ParallelTask task = tasks_[head_];
    head_ = Slot(1);
    --count_;
    return task;
  }

  // Whether the task was there. The oldest takes its place, so the order is not kept.
  bool Remove(TaskId id) {
    const int position = Find(id);
    if (position == count_) return false;
    // Taken before PopOldest moves the head. Removing 6 from the ids 5, 6, 7 writes 5 over it and
    // leaves 5, 7.
    const int slot = Slot(position);
    tasks_[slot] = PopOldest();
    return true;
  }

 private:
  int Slot(int position) const { return (head_ + position) % kMaxOutstandingTasks; }

  int Find(TaskId id) const {
    int position = 0;
    while (position < count_ && tasks_[Slot(position)].id != id) ++position;
    return position;
  }

  std::array<ParallelTask, kMaxOutstandingTasks> tasks_;
  int head_ = 0;
  int count_ = 0;
};

}  // namespace

struct ParallelEngine {
  MemContext context = kProcessHeap;
  ProcessorStates processors;
  // Places without a thread stay 0, which Thread_Join accepts, so Destroy can go through the whole
  // array.
  std::array<ThreadHandle, kMaxWorkers> workers = {};
  uint32_t worker_count = 0;

  std::mutex mutex;  // guards all that follows
  std::condition_variable work_queued;
  std::condition_variable work_finished;
  TaskRing queued;
  TaskRing running;
  TaskRing finished;
  TaskId next_id = 0;
  bool stopping = false;
};

namespace {

void* ParallelEngine_Alloc(MemContext context, size_t size) {
  return context ? MMemAlloc(context, size) : std::malloc(size);
}

void ParallelEngine_Free(MemContext context, void* memory) {
  context ? MMemFree(context, memory) : std::free(memory);
}

// sysconf gives -1 when it cannot tell, which becomes 1 here.
int CountProcessors(int query) { return static_cast<int>(std::max(sysconf(query), 1L)); }

void* ParallelEngine_Worker(void* argument) {
  ParallelEngine& pool = *static_cast<ParallelEngine*>(argument);
  std::unique_lock lock(pool.mutex);
  while (true) {
    pool.work_queued.wait(lock, [&] { return pool.stopping || !pool.queued.Empty(); });
    // Tested before a task is taken, so whatever is still queued is dropped.
    if (pool.stopping) return nullptr;
    const ParallelTask task = pool.queued.PopOldest();
    pool.running.Push(task);

    // The task runs without the lock, so that others can submit, wait and work meanwhile. `task`
    // is a copy, since Remove may move the ring's own entry.
    lock.unlock();
    // A task reports its own failures; this only keeps a stray exception from ending the process.
    static_cast<void>(CatchExceptions([&] { task.function(task.argument); }));
    lock.lock();

    pool.running.Remove(task.id);
    if (pool.finished.Full()) {
      std::puts("Task lost");
    } else {
      pool.finished.Push(task);
    }
    // Wakes all, because each waiter looks for its own id and a single wake-up could reach the
    // wrong one.
    pool.work_finished.notify_all();
  }
}

}  // namespace

ParallelEngine* ParallelEngine_Create(MemContext context, uint32_t max_threads) {
  void* memory = ParallelEngine_Alloc(context, sizeof(ParallelEngine));
  if (!memory) return nullptr;
  PoolOwner pool(new (memory) ParallelEngine);
  // Set before a thread can fail to start, because Destroy chooses how to free the memory by it.
  pool->context = context;
  ProcessorStates& processors = pool->processors;
  processors.online = CountProcessors(_SC_NPROCESSORS_ONLN);
  processors.configured = std::min(CountProcessors(_SC_NPROCESSORS_CONF), kMaxWorkers);

  // With 4 of 8 processors online, 0 gives 4 workers, 6 gives 6 and 20 gives 8.
  const uint32_t wanted = max_threads == 0 ? std::min(processors.online, kMaxWorkers)
                                           : std::min<uint32_t>(max_threads, processors.configured);
  while (pool->worker_count < wanted) {
    const ThreadHandle worker = Thread_Create(ParallelEngine_Worker, pool.get());
    // The owner destroys the pool on this return, which joins the workers that did start.
    if (!worker) return nullptr;
    pool->workers[pool->worker_count++] = worker;
  }
  return pool.release();
}

Status ParallelEngine_Destroy(ParallelEngine* pool) {
  if (!pool) return Status::kNullArgument;
  {
    const std::lock_guard lock(pool->mutex);
    if (pool->stopping) return Status::kPoolStopping;
    // Set under the lock, so that no worker misses it between testing its condition and going to
    // sleep.
    pool->stopping = true;
  }
  pool->work_queued.notify_all();
  for (const ThreadHandle worker : pool->workers) Thread_Join(worker);

  // Copied out, since the destructor ends the pool's fields before the memory is given back.
  MemContext context = pool->context;
  pool->~ParallelEngine();
  ParallelEngine_Free(context, pool);
  return Status::kOk;
}

TaskId ParallelEngine_Submit(ParallelEngine* pool, void (*function)(void*), void* argument) {
  if (!pool) return static_cast<TaskId>(Status::kNullArgument);
  std::unique_lock lock(pool->mutex);
  if (pool->queued.Full()) return static_cast<TaskId>(Status::kQueueFull);
  const TaskId id = pool->next_id;
  // The highest id is 2147483646; adding 1 still fits, and the remainder is then 0.
  pool->next_id = (id + 1) % std::numeric_limits<TaskId>::max();
  pool->queued.Push({function, argument, id});
  lock.unlock();
  pool->work_queued.notify_one();
  return id;
}

Status ParallelEngine_Wait(ParallelEngine* pool, TaskId id) {
  if (!pool) return Status::kNullArgument;
  std::unique_lock lock(pool->mutex);
  // An id that was never given out or has been waited for is in neither ring, so this passes at
  // once and Remove fails.
  pool->work_finished.wait(lock,
                           [&] { return !pool->queued.Holds(id) && !pool->running.Holds(id); });
  return pool->finished.Remove(id) ? Status::kOk : Status::kNullArgument;
}

uint32_t ParallelEngine_ThreadCount(const ParallelEngine* pool) {
  return pool ? pool->worker_count : 0;
}

ProcessorStates& ParallelEngine_Processors(ParallelEngine& pool) { return pool.processors; }

}  // namespace lumiset
