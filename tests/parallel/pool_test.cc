#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <latch>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/arena.h"
#include "parallel/bands.h"
#include "parallel/event.h"
#include "support/checks.h"

namespace lumiset {
namespace {

void Increment(void* counter) { ++*static_cast<int*>(counter); }

// Long enough for the queue to fill, short enough for waiters to claim each id soon after.
void IncrementSlowly(void* counter) {
  volatile int spin = 0;
  for (int k = 0; k < 2000; ++k) spin = spin + 1;
  Increment(counter);
}

// A pool whose only worker is busy until it is let go.
class BusyPool : public testing::Test {
 protected:
  BusyPool() {
    const auto hold = [](void* argument) {
      auto& test = *static_cast<BusyPool*>(argument);
      EXPECT_OK(Event_Signal(test.started_.get()));
      EXPECT_OK(Event_Wait(test.let_go_.get(), kWaitForever));
    };
    holding_ = ParallelEngine_Submit(pool_.get(), hold, this);
    EXPECT_OK(Event_Wait(started_.get(), kWaitForever));
  }

  void LetGo() { EXPECT_OK(Event_Signal(let_go_.get())); }

  EventOwner started_{Event_Create()};
  EventOwner let_go_{Event_Create()};
  PoolOwner pool_{ParallelEngine_Create(kProcessHeap, 1)};
  TaskId holding_;
};

TEST_F(BusyPool, AFullQueueRefusesTasksAndBandsRunInline) {
  int count = 0;
  for (int id = 1; id <= kMaxOutstandingTasks; ++id) {
    ASSERT_EQ(ParallelEngine_Submit(pool_.get(), Increment, &count), id);
  }
  const TaskId refused = ParallelEngine_Submit(pool_.get(), Increment, &count);
  EXPECT_EQ(refused, -4);
  EXPECT_EQ(ParallelEngine_Wait(pool_.get(), refused), Status::kNullArgument);

  int rows_done = 0;
  EXPECT_OK(ForEachBand(pool_.get(), 4, 10, [&](RowRange rows) { rows_done += rows.Count(); }));
  EXPECT_EQ(rows_done, 10);

  // One more task is outstanding than the pool remembers. Waiting for it still comes to an end.
  LetGo();
  static_cast<void>(ParallelEngine_Wait(pool_.get(), kMaxOutstandingTasks));
  EXPECT_EQ(count, kMaxOutstandingTasks);
}

TEST_F(BusyPool, TasksAreWaitedForInAnyOrderAndOnce) {
  int count = 0;
  TaskId last = holding_;
  for (int k = 1; k < kMaxOutstandingTasks; ++k) {
    last = ParallelEngine_Submit(pool_.get(), Increment, &count);
  }
  LetGo();
  for (int k = 0; k < kMaxOutstandingTasks; ++k) {
    EXPECT_OK(ParallelEngine_Wait(pool_.get(), (last + 7 * k) % kMaxOutstandingTasks));
  }
  EXPECT_EQ(count, kMaxOutstandingTasks - 1);
  EXPECT_EQ(ParallelEngine_Wait(pool_.get(), last), Status::kNullArgument);
}

TEST_F(BusyPool, DestroyLetsTheRunningTaskFinishAndDropsTheQueued) {
  int count = 0;
  for (int k = 0; k < 5; ++k) ASSERT_GE(ParallelEngine_Submit(pool_.get(), Increment, &count), 0);
  ParallelEngine* pool = pool_.release();
  // Of two calls the second finds the pool stopping, and only then is the running task let go; the
  // first returns once the worker has ended.
  std::atomic<int> stopping = 0;
  const auto destroy = [&] {
    const Status status = ParallelEngine_Destroy(pool);
    if (status == Status::kPoolStopping) {
      ++stopping;
      LetGo();
    } else {
      EXPECT_OK(status);
    }
  };
  std::thread other(destroy);
  destroy();
  other.join();
  EXPECT_EQ(stopping, 1);
  EXPECT_EQ(count, 0);
}

TEST(Pool, NeverHasMoreWorkersThanProcessors) {
  const auto workers = [](uint32_t limit) {
    return ParallelEngine_ThreadCount(PoolOwner(ParallelEngine_Create(kProcessHeap, limit)).get());
  };
  EXPECT_EQ(workers(1), 1u);
  EXPECT_EQ(workers(0), std::min(sysconf(_SC_NPROCESSORS_ONLN), 16L));
  EXPECT_EQ(workers(1000), std::min(sysconf(_SC_NPROCESSORS_CONF), 16L));
}

TEST(Pool, ReturnsItsMemoryToItsContext) {
  ExpectSurvivesOutOfMemory([] {
    Arena arena;
    RETURN_IF_ERROR(arena.Create(kProcessHeap, 4096));
    for (int round = 0; round < 3; ++round) {
      if (!PoolOwner(ParallelEngine_Create(arena.context(), 2))) return Status::kOutOfMemory;
    }
    return Status::kOk;
  });
}

// The counters are plain, so ThreadSanitizer reports any hand-over that does not order them.
TEST(Pool, StressOfBatchesAroundBackgroundJobs) {
  constexpr int kRounds = 500;
  constexpr int kBands = 15;
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  const auto client = [&] {
    std::vector<int> rows(100);
    int jobs = 0;
    for (int round = 0; round < kRounds; ++round) {
      const TaskId job = ParallelEngine_Submit(pool.get(), Increment, &jobs);
      EXPECT_OK(ForEachBand(pool.get(), 1 + round % kBands, 100, [&](RowRange band) {
        for (int y : band) ++rows[y];
      }));
      EXPECT_OK(ParallelEngine_Wait(pool.get(), job));
      ASSERT_EQ(jobs, round + 1);
    }
    EXPECT_EQ(rows, std::vector<int>(100, kRounds));
  };
  std::thread other(client);
  client();
  other.join();
}

// Together the submitters keep more tasks outstanding than the queue holds. At first the workers
// are held, so that the queue surely fills; refused tasks run on their submitter's thread. Every
// task must run once, every wait must return with the task's writes visible, and each pool must go
// as soon as it is idle.
TEST(Pool, StressOfManySubmittersOverAFullQueue) {
  constexpr int kPools = 4;
  constexpr int kSubmitters = 4;
  constexpr int kRounds = 150;
  constexpr int kMaxBurst = 16;
  static_assert(kSubmitters * kMaxBurst > kMaxOutstandingTasks);
  const auto hold = [](void* gate) { static_cast<std::latch*>(gate)->wait(); };

  for (int round_of_pools = 0; round_of_pools < kPools; ++round_of_pools) {
    const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 1 + round_of_pools % 3));
    ASSERT_TRUE(pool);
    std::latch gate(1);
    std::vector<TaskId> holding;
    for (uint32_t k = 0; k < ParallelEngine_ThreadCount(pool.get()); ++k) {
      holding.push_back(ParallelEngine_Submit(pool.get(), hold, &gate));
    }

    std::atomic<int> refused = 0;
    const auto submitter = [&](uint32_t seed) {
      std::mt19937 random(seed);
      std::array<int, kMaxBurst> runs = {};
      std::array<int, kMaxBurst> expected = {};
      std::array<TaskId, kMaxBurst> ids = {};
      for (int round = 0; round < kRounds; ++round) {
        const int burst = round == 0 ? kMaxBurst : 1 + static_cast<int>(random() % kMaxBurst);
        for (int k = 0; k < burst; ++k) {
          ++expected[k];
          ids[k] = ParallelEngine_Submit(pool.get(), IncrementSlowly, &runs[k]);
          if (ids[k] >= 0) continue;
          EXPECT_EQ(ids[k], static_cast<TaskId>(Status::kQueueFull));
          ++refused;
          Increment(&runs[k]);
        }
        for (int k = 0; k < burst; ++k) {
          const Status waited = ParallelEngine_Wait(pool.get(), ids[k]);
          // More ids can be finished and unclaimed than the pool keeps. One that it had to drop has
          // ended as surely, though the pool can no longer tell it from an id that never was.
          if (ids[k] < 0) {
            EXPECT_EQ(waited, Status::kNullArgument);
          } else {
            EXPECT_TRUE(waited == Status::kOk || waited == Status::kNullArgument);
          }
        }
        ASSERT_EQ(runs, expected) << "round " << round;
      }
    };

    testing::internal::CaptureStdout();
    std::vector<std::thread> submitters;
    for (int k = 0; k < kSubmitters; ++k) submitters.emplace_back(submitter, k);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (refused == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_GT(refused, 0);
    gate.count_down();
    for (const TaskId id : holding) static_cast<void>(ParallelEngine_Wait(pool.get(), id));
    for (std::thread& other : submitters) other.join();
    std::istringstream said(testing::internal::GetCapturedStdout());
    for (std::string line; std::getline(said, line);) ASSERT_EQ(line, "Task lost");
  }
  for (int k = 0; k < 50; ++k) EXPECT_TRUE(PoolOwner(ParallelEngine_Create(kProcessHeap, 3)));
}

TEST(Event, APollDiscardsTheSignal) {
  const EventOwner event(Event_Create());
  EXPECT_OK(Event_Signal(event.get()));
  EXPECT_OK(Event_Wait(event.get(), 0));

  std::atomic<bool> signalled_again = false;
  std::thread signaller([&] {
    usleep(10'000);
    signalled_again = true;
    EXPECT_OK(Event_Signal(event.get()));
  });
  EXPECT_OK(Event_Wait(event.get(), kWaitForever));
  EXPECT_TRUE(signalled_again);
  signaller.join();
}

}  // namespace
}  // namespace lumiset
