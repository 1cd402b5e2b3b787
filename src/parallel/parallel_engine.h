// The pool of worker threads on which every parallel stage runs. Stages use it through ForEachBand;
// only background jobs submit and wait themselves.
#pragma once

#include <array>
#include <cstdint>

#include "base/buffer.h"
#include "base/status.h"

namespace lumiset {

struct ParallelEngine;

inline constexpr int kMaxWorkers = 16;

// Tasks that a pool can have submitted and not yet waited for.
inline constexpr int kMaxOutstandingTasks = 32;

// Ids count up from 0 and start over before they would turn negative.
using TaskId = int32_t;
inline constexpr TaskId kNoTask = -1;

// Starts `max_threads` workers, or one for each online processor if that is 0; never more than
// there are processors, nor than kMaxWorkers. Null when memory or threads run out. This is the only
// time that a pool allocates.
ParallelEngine* ParallelEngine_Create(MemContext context, uint32_t max_threads);

// Lets running tasks finish, drops queued ones and frees the pool.
Status ParallelEngine_Destroy(ParallelEngine* pool);

using PoolOwner = Owner<ParallelEngine, ParallelEngine_Destroy>;

// Queues `function(argument)`; tasks start in this order. The argument must live until the task has
// been waited for. Returns the task's id or, negative, the code of kNullArgument or kQueueFull.
TaskId ParallelEngine_Submit(ParallelEngine* pool, void (*function)(void*), void* argument);

// Blocks until the task has finished, after which all that it wrote is visible. Tasks may be waited
// for in any order, each once, but not from a task of the same pool. kNullArgument for a null pool
// or an id that is not outstanding.
Status ParallelEngine_Wait(ParallelEngine* pool, TaskId id);

uint32_t ParallelEngine_ThreadCount(const ParallelEngine* pool);

// The processors as the pool found them, and room for an owner that brings them all online to
// remember how they were.
struct ProcessorStates {
  int online = 0;
  int configured = 0;  // at most kMaxWorkers
  bool hot_plugged = false;
  std::array<uint32_t, kMaxWorkers> saved_online = {};
};

ProcessorStates& ParallelEngine_Processors(ParallelEngine& pool);

}  // namespace lumiset
