// A first-fit allocator that lives at the start of the block which it hands out.
#pragma once

#include <cstddef>
#include <mutex>

namespace yorvat {

// Costs 16 bytes an allocation, plus rounding to 16. Under AddressSanitizer every byte of the block
// that is not handed out is poisoned.
class alignas(16) BlockAllocator {
 public:
  // Null when the block cannot hold the allocator.
  static BlockAllocator* Create(void* block, size_t size);
  static void Destroy(BlockAllocator* allocator);

  void* Allocate(size_t size);
  void Free(void* memory);

 private:
  // Stands in front of every run of memory, free or handed out.
  struct alignas(16) Chunk {
    size_t size;       // in bytes, with this header
    Chunk* next_free;  // of a free chunk: the next one up in memory
  };

  explicit BlockAllocator(size_t capacity);

  static void MergeWithNext(Chunk* chunk);

  std::mutex mutex_;
  size_t capacity_;  // bytes behind this record
  Chunk* first_free_;
};

}  // namespace yorvat
