/*
 * Splits rows into bands, runs them on a pool or on the calling thread, and adapts the pool to
 * OpenCV's loop bodies. A band count is fixed before anything runs, and a band may be empty.
 * Without a pool the same calls work, which is why the tests pass null as well.
 */
#include "parallel/bands.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "parallel/loop_bridge.h"
#include "support/checks.h"

namespace lumiset {
namespace {

std::vector<int> Heights(const Bands& bands) {
  std::vector<int> heights;
  for (int k = 0; k < bands.count(); ++k) heights.push_back(bands[k].Count());
  return heights;
}

TEST(Bands, TheLastTakesTheRest) {
  // 15 / 4 = 3 rows each, and the last band gets the remaining 15 - 9 = 6. With fewer rows than
  // bands the quotient is 0 and the last band takes everything.
  EXPECT_EQ(Heights(Bands::Equal(4, 15)), (std::vector{3, 3, 3, 6}));
  EXPECT_EQ(Heights(Bands::Equal(4, 15, 2)), (std::vector{2, 2, 2, 9}));
  EXPECT_EQ(Heights(Bands::Equal(4, 3)), (std::vector{0, 0, 0, 3}));
  // With a fixed height the bands fill from the front, and the last ones run short or empty.
  EXPECT_EQ(Heights(Bands::OfHeight(4, 5, 2)), (std::vector{2, 2, 1, 0}));
  EXPECT_EQ(Heights(BandsFor(nullptr, 4, 15)), (std::vector{15}));
  EXPECT_EQ(Bands::Equal(0, 15).count(), 0);
}

TEST(ForEachBand, RunsEveryBandAndReportsTheFirstFailure) {
  const PoolOwner owner(ParallelEngine_Create(kProcessHeap, 4));
  for (ParallelEngine* pool : {owner.get(), static_cast<ParallelEngine*>(nullptr)}) {
    std::atomic<int> calls = 0;
    const Status status = ForEachBand(pool, Bands::Equal(32, 64), [&](RowRange, int band) {
      ++calls;
      // An exception becomes a status. Bands may finish in any order on the pool, yet the failure
      // of band 5 has to win over that of band 9, and the other bands still run.
      if (band == 5) throw std::bad_alloc();
      return band == 9 ? Status::kWrongState : Status::kOk;
    });
    EXPECT_EQ(status, Status::kOutOfMemory);
    EXPECT_EQ(calls, 32);
  }
}

class StripeRecorder : public cv::ParallelLoopBody {
 public:
  void operator()(const cv::Range& stripe) const override {
    const std::lock_guard lock(mutex_);
    // Adjoining stripes share an edge, which the set stores once, so n stripes without gaps leave
    // n + 1 edges. The lock is needed because stripes may run concurrently.
    edges.insert({stripe.start, stripe.end});
  }

  mutable std::set<int> edges;

 private:
  mutable std::mutex mutex_;
};

TEST(LoopBridge, CutsNearlyEqualStripes) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, 4));
  const auto edges = [](ParallelEngine* on, cv::Range range, double stripes) {
    const StripeRecorder recorder;
    EXPECT_OK(parallel_for_pool(on, range, recorder, stripes));
    return recorder.edges;
  };
  // A negative count leaves the choice to the bridge, here 16 stripes. Their edges are multiples
  // of 6.25 with halves rounded up, so 12.5 becomes 13.
  EXPECT_EQ(edges(pool.get(), {0, 100}, -1),
            (std::set{0, 6, 13, 19, 25, 31, 38, 44, 50, 56, 63, 69, 75, 81, 88, 94, 100}));
  // The count of 2.5 comes out as two stripes, and the middle edge 10 + 2.5 rounds up to 13.
  EXPECT_EQ(edges(pool.get(), {10, 15}, 2.5), (std::set{10, 13, 15}));
  EXPECT_EQ(edges(nullptr, {3, 100}, -1), (std::set{3, 100}));
  // A range that ends before it starts succeeds without calling the body.
  EXPECT_TRUE(edges(pool.get(), {5, 2}, -1).empty());
}

}  // namespace
}  // namespace lumiset
