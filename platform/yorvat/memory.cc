#include "yorvat/memory.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "block_allocator.h"
#include "yorvat/testing.h"

namespace {

using yorvat::BlockAllocator;

constexpr size_t kHugePageBytes = size_t{2} << 20;

constinit std::atomic<int64_t> allocations_until_failure = 0;
constinit std::atomic<int64_t> live_allocations = 0;

// Blocks from this size up get pages of their own, which go back to the system when they are freed.
// Left to the C heap, a large block is carved out of whichever thread's arena is at hand and, once
// freed, keeps its pages resident for whatever fits there next: a video stream whose background
// work allocates on several threads would then grow for thousands of frames.
constexpr size_t kOwnPagesBytes = size_t{128} << 10;  // where the heap itself starts to map

// The sanitizer watches the heap's blocks, not pages mapped by hand.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kGivesOwnPages = false;
#else
constexpr bool kGivesOwnPages = true;
#endif

// Stands before each block of the process heap; its size keeps the block aligned to 16.
struct alignas(16) BlockHeader {
  size_t bytes;  // with the header
  bool own_pages;
};

void* MapPages(size_t bytes) {
  void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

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
  if (size > SIZE_MAX - sizeof(BlockHeader)) return nullptr;
  const size_t bytes = sizeof(BlockHeader) + (size > 0 ? size : 1);
  const bool own_pages = kGivesOwnPages && bytes >= kOwnPagesBytes;
  void* memory = own_pages ? MapPages(bytes) : std::malloc(bytes);
  if (!memory) return nullptr;
  ++live_allocations;
  auto* header = new (memory) BlockHeader{bytes, own_pages};
  PreferHugePages(header + 1, size);
  return header + 1;
}

void MMemFree(MemContext context, void* memory) {
  if (!memory) return;
  if (context) return static_cast<BlockAllocator*>(context)->Free(memory);
  --live_allocations;
  BlockHeader* header = static_cast<BlockHeader*>(memory) - 1;
  if (header->own_pages) {
    munmap(header, header->bytes);
  } else {
    std::free(header);
  }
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
