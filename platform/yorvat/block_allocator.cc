/*
 * Hands out memory from one block, whose start holds the allocator's own record. The rest is
 * divided without gaps into chunks, and the free ones form a list in order of address. Allocate
 * splits the first chunk that is large enough, and Free puts a chunk back in its place and joins
 * it to free neighbours. A mutex guards the list.
 */
#include "block_allocator.h"

#include <sanitizer/asan_interface.h>

#include <memory>
#include <new>

// The chunk headers stay poisoned, as guards between allocations, so the functions that read them
// are exempt from checking.
#define READS_CHUNK_HEADERS __attribute__((no_sanitize_address))

namespace yorvat {
namespace {

constexpr size_t kAlignment = 16;

std::byte* BytesOf(void* memory) { return static_cast<std::byte*>(memory); }

}  // namespace

BlockAllocator* BlockAllocator::Create(void* block, size_t size) {
  // std::align moves `block` up to the alignment and takes the skipped bytes off `size`.
  if (!block || !std::align(kAlignment, sizeof(BlockAllocator) + sizeof(Chunk), block, size)) {
    return nullptr;
  }
  // Rounding down makes every chunk size a multiple of 16, which splitting relies on.
  return new (block) BlockAllocator((size - sizeof(BlockAllocator)) / kAlignment * kAlignment);
}

BlockAllocator::BlockAllocator(size_t capacity)
    : capacity_(capacity), first_free_(new (this + 1) Chunk{capacity, nullptr}) {
  ASAN_POISON_MEMORY_REGION(first_free_, capacity_);
}

void BlockAllocator::Destroy(BlockAllocator* allocator) {
  // The block goes back to its owner, who may use all of it. This comes first because it reads
  // `capacity_`.
  ASAN_UNPOISON_MEMORY_REGION(allocator + 1, allocator->capacity_);
  allocator->~BlockAllocator();
}

READS_CHUNK_HEADERS void* BlockAllocator::Allocate(size_t size) {
  // Also keeps the rounding below from overflowing.
  if (size > capacity_) return nullptr;
  // 20 bytes need 16 + 32 = 48, and 0 bytes just a header.
  const size_t needed = sizeof(Chunk) + (size + kAlignment - 1) / kAlignment * kAlignment;

  const std::lock_guard lock(mutex_);
  Chunk** link = &first_free_;
  while (*link && (*link)->size < needed) link = &(*link)->next_free;
  Chunk* chunk = *link;
  if (!chunk) return nullptr;

  *link = chunk->next_free;
  // The remainder is at least 16 bytes, so it has room for its own header.
  if (chunk->size > needed) {
    auto* rest = reinterpret_cast<Chunk*>(BytesOf(chunk) + needed);
    rest->size = chunk->size - needed;
    rest->next_free = chunk->next_free;
    *link = rest;
    chunk->size = needed;
  }
  // Only the bytes asked for: the rounding stays poisoned and catches small overruns.
  ASAN_UNPOISON_MEMORY_REGION(chunk + 1, size);
  return chunk + 1;
}

// `memory` must come from Allocate of this allocator and must not be null.
READS_CHUNK_HEADERS void BlockAllocator::Free(void* memory) {
  Chunk* chunk = static_cast<Chunk*>(memory) - 1;

  const std::lock_guard lock(mutex_);
  ASAN_POISON_MEMORY_REGION(chunk, chunk->size);
  Chunk* previous = nullptr;
  Chunk** link = &first_free_;
  while (*link && *link < chunk) {
    previous = *link;
    link = &previous->next_free;
  }
  chunk->next_free = *link;
  *link = chunk;
  // The upper neighbour goes first. Once `previous` has absorbed this chunk, it is no longer in
  // the list and must not grow.
  MergeWithNext(chunk);
  if (previous) MergeWithNext(previous);
}

READS_CHUNK_HEADERS void BlockAllocator::MergeWithNext(Chunk* chunk) {
  Chunk* next = chunk->next_free;
  // A chunk in use between the two, or the null at the end of the list, fails this comparison.
  if (BytesOf(chunk) + chunk->size != BytesOf(next)) return;
  chunk->size += next->size;
  chunk->next_free = next->next_free;
}

}  // namespace yorvat
