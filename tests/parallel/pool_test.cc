#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/arena.h"
#include "parallel/bands.h"
#include "parallel/event.h"
#include "support/checks.h"

namespace lumiset {
namespace {

void Increment(void* counter) { ++*static_cast<int*>(counter); }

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
