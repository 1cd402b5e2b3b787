/*
 * Tests a heap that hands out memory from a block given by the caller, along with its live count,
 * its forced failures and its poisoning under AddressSanitizer. The fixture gives a test a fresh
 * 64 KiB block with a context in it, while the plain tests build contexts in blocks of their own.
 * A context works inside its block, so it has to be destroyed before the block goes.
 */
#include "yorvat/memory.h"

#include <gtest/gtest.h>
#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <random>
#include <span>
#include <vector>

#include "yorvat/testing.h"

namespace {

constexpr size_t kBlockBytes = 1 << 16;
constexpr size_t kBookkeepingBytes = 128;

class BlockAllocator : public testing::Test {
 protected:
  // The destructor body runs before the members are released, so the block still exists here.
  ~BlockAllocator() override { MMemMgrDestroy(context_); }

  // The spare byte lets the context start at offset 1, so the 16-byte alignment asserted below has
  // to come from the allocator. The block must stay declared before the context, which is built
  // from it.
  std::vector<uint8_t> block_ = std::vector<uint8_t>(kBlockBytes + 1);
  MemContext context_ = MMemMgrCreate(block_.data() + 1, kBlockBytes);
};

TEST_F(BlockAllocator, KeepsAllocationsApartAndCoalescesThemAgain) {
  std::mt19937 random(1);
  std::vector<std::span<uint8_t>> live;
  // Needs at least one live allocation, since it takes a random number modulo their count.
  // Swapping the victim to the back makes the order of frees random and the removal cheap.
  const auto free_one = [&] {
    std::swap(live[random() % live.size()], live.back());
    const std::span<uint8_t> bytes = live.back();
    EXPECT_EQ(size_t(std::count(bytes.begin(), bytes.end(), uint8_t(bytes.size()))), bytes.size());
    MMemFree(context_, bytes.data());
    live.pop_back();
  };
  for (int round = 0; round < 5000; ++round) {
    const size_t size = random() % 3000;
    auto* bytes = static_cast<uint8_t*>(MMemAlloc(context_, size));
    if (!bytes) {
      free_one();
      continue;
    }
    ASSERT_EQ(reinterpret_cast<uintptr_t>(bytes) % 16, 0u);
    // The fill is the low byte of the size, 44 for 300 bytes, and free_one counts it again.
    // Anything that strayed into the span in between lowers that count.
    MMemSet(bytes, int(size), size);
    live.emplace_back(bytes, size);
  }
  while (!live.empty()) free_one();
  // This asks for 65408 of the 65536 bytes in one piece, which fails unless the freed neighbours
  // have been joined.
  EXPECT_NE(MMemAlloc(context_, kBlockBytes - kBookkeepingBytes), nullptr);
}

// The disparity pass sizes its block as the sum of what it allocates and a few MiB of slack, which
// holds only if each allocation costs little more than its size.
TEST(BlockAllocatorOverhead, IsAHeaderAndTheRoundingOfEachAllocation) {
  constexpr size_t kCount = 1000;
  constexpr size_t kMostPerAllocation = 32;
  for (const size_t size : {size_t{0}, size_t{1}, size_t{16}, size_t{33}, size_t{4095}}) {
    // For size 33 this allows 65 bytes per allocation: 48 once rounded up to 16, which leaves 17
    // for a header.
    std::vector<uint8_t> block(kCount * (size + kMostPerAllocation) + kBookkeepingBytes);
    MemContext context = MMemMgrCreate(block.data(), block.size());
    for (size_t k = 0; k < kCount; ++k) ASSERT_NE(MMemAlloc(context, size), nullptr) << size;
    MMemMgrDestroy(context);
  }
}

TEST(FailingAllocations, TheNthFailsInEveryContextAndOnlyIt) {
  std::vector<uint8_t> block(4096);
  MemContext context = MMemMgrCreate(block.data(), block.size());
  const int64_t live = YorvatTest_LiveAllocations();
  YorvatTest_FailAllocation(3);
  void* first = MMemAlloc(nullptr, 10);
  void* second = MMemAlloc(context, 10);
  EXPECT_TRUE(first && second && YorvatTest_FailurePending());
  EXPECT_EQ(MMemAlloc(nullptr, 10), nullptr);
  EXPECT_FALSE(YorvatTest_FailurePending());
  void* fourth = MMemAlloc(context, 10);
  EXPECT_NE(fourth, nullptr);
  // Three allocations are live but the count rises by one, so those made inside a context are not
  // counted.
  EXPECT_EQ(YorvatTest_LiveAllocations(), live + 1);
  MMemFree(nullptr, first);
  MMemFree(context, second);
  MMemFree(context, fourth);
  EXPECT_EQ(YorvatTest_LiveAllocations(), live);

  YorvatTest_FailAllocation(1);
  EXPECT_EQ(MMemAlloc(context, 10), nullptr);
  YorvatTest_FailAllocation(0);
  MMemMgrDestroy(context);
}

TEST_F(BlockAllocator, Nests) {
  void* inner_block = MMemAlloc(context_, 1000);
  MemContext inner = MMemMgrCreate(inner_block, 1000);
  EXPECT_NE(MMemAlloc(inner, 800), nullptr);
  EXPECT_EQ(MMemAlloc(inner, 800), nullptr);
  MMemMgrDestroy(inner);
  // Writing the whole block shows that the destroyed inner context left none of it poisoned for
  // its owner.
  MMemSet(inner_block, 0, 1000);
}

TEST_F(BlockAllocator, RefusesWhatCannotFit) {
  // Adding 16 to this size would wrap round to 12, which would look like a request that fits.
  EXPECT_EQ(MMemAlloc(context_, SIZE_MAX - 3), nullptr);
  EXPECT_EQ(MMemMgrCreate(MMemAlloc(context_, 20), 20), nullptr);
  EXPECT_EQ(MMemMgrCreate(nullptr, 1000), nullptr);
}

#ifdef __SANITIZE_ADDRESS__
TEST_F(BlockAllocator, PoisonsWhatIsNotHandedOut) {
  auto* first = static_cast<uint8_t*>(MMemAlloc(context_, 32));
  auto* second = static_cast<uint8_t*>(MMemAlloc(context_, 21));
  EXPECT_FALSE(__asan_region_is_poisoned(first, 32));
  // The guards lie just before the first allocation and just past both. As 21 is no multiple of 8,
  // the last one checks a granule of which 5 bytes are usable.
  for (uint8_t* guard : {first - 1, first + 32, second + 21}) {
    EXPECT_TRUE(__asan_address_is_poisoned(guard));
  }
  MMemFree(context_, first);
  EXPECT_TRUE(__asan_address_is_poisoned(first));
}
#endif

}  // namespace
