#include "yorvat/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "block_allocator.h"
#include "yorvat/testing.h"

namespace {

using yorvat::BlockAllocator;

constexpr size_t kHugePageBytes = size_t{2} << 20;

constinit std::atomic<int64_t> allocations_until_failure = 0;
constinit std::atomic<int64_t> live_allocations = 0;

bool FailsOnPurpose() { return allocations_until_failure > 0 && --allocations_until_failure == 0; }

// Touching a fresh image 4 KiB at a time costs more than most filters that are then run on it.
void PreferHugePages(void* memory, size_t size) {
  const auto start = reinterpret_cast<uintptr_t>(memory);
  const uintptr_t first = (start + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  const uintptr_t end = (start + size) / kHugePageBytes * kHugePageBytes;
  if (first < end) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace

void* MMemAlloc(MemContext context, size_t size) {
  if (FailsOnPurpose()) return nullptr;
  if (context) return static_cast<BlockAllocator*>(context)->Allocate(size);
  void* memory = std::malloc(size > 0 ? size : 1);
  if (!memory) return nullptr;
  ++live_allocations;
  PreferHugePages(memory, size);
  return memory;
}

void MMemFree(MemContext context, void* memory) {
  if (!memory) return;
  if (context) return static_cast<BlockAllocator*>(context)->Free(memory);
  --live_allocations;
  std::free(memory);
}

void MMemCpy(void* destination, const void* source, size_t count) {
  if (count > 0) std::memcpy(destination, source, count);
}

void MMemSet(void* destination, int value, size_t count) {
  if (count > 0) std::memset(destination, value, count);
}

MemContext MMemMgrCreate(void* block, size_t size) { return BlockAllocator::Create(block, size); }

void MMemMgrDestroy(MemContext context) {
  if (context) BlockAllocator::Destroy(static_cast<BlockAllocator*>(context));
}

void YorvatTest_FailAllocation(int64_t nth) { allocations_until_failure = nth; }

bool YorvatTest_FailurePending() { return allocations_until_failure > 0; }

int64_t YorvatTest_LiveAllocations() { return live_allocations; }
