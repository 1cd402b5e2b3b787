/*
 * Cuts 32-byte aligned blocks out of larger allocations, and runs an arena that moves an offset
 * through one block. A request that does not fit gets an aligned allocation of its own, chained to
 * the arena, so that one release finds everything.
 */
#include "facedetect/memory/face_arena.h"

#include <cstring>
#include <utility>

namespace lumiset {
namespace {

constexpr size_t kMaxAllocation = size_t{1} << 30;
constexpr size_t kLargeAllocation = 4096;

// Room before an aligned block for the address that it was cut from.
constexpr size_t kPrefixBytes = 16;

// Heads a piece that did not fit into its arena's block.
struct Spill {
  Spill* next;
};

}  // namespace

// The block follows this record in the same allocation.
struct FaceArena {
  MemContext context;
  size_t capacity;
  size_t used = 0;
  Spill* spills = nullptr;
};

void* FaceDetect_AlignedAlloc(size_t size, MemContext context) {
  if (size > kMaxAllocation) return nullptr;
  const size_t slack = size < kLargeAllocation ? kFaceAlignment : 2 * kFaceAlignment;
  auto* raw = static_cast<uint8_t*>(MMemAlloc(context, size + kPrefixBytes + slack));
  if (!raw) return nullptr;
  // Rounding down lands 17 to 48 bytes past `raw`: there is room below for the pointer, and the
  // end stays within the slack. If raw % 32 is 8, the block is raw + 24.
  uint8_t* block = raw + kPrefixBytes + kFaceAlignment;
  block -= reinterpret_cast<uintptr_t>(block) % kFaceAlignment;
  std::memcpy(block - sizeof raw, &raw, sizeof raw);
  return block;
}

void FaceDetect_AlignedFree(void* block, MemContext context) {
  if (!block) return;
  void* raw;
  std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof raw, sizeof raw);
  MMemFree(context, raw);
}

FaceArena* FaceArena_Create(size_t size, MemContext context) {
  if (size == 0 || size > kMaxAllocation) return nullptr;
  void* memory = MMemAlloc(context, sizeof(FaceArena) + size);
  return memory ? new (memory) FaceArena{context, size} : nullptr;
}

void* FaceArena_Alloc(size_t size, FaceArena& arena) {
  if (size > kMaxAllocation) return nullptr;
  size = RoundUp(size, 4);
  void* piece;
  // `used` never exceeds `capacity`, so the subtraction cannot wrap.
  if (size <= arena.capacity - arena.used) {
    piece = reinterpret_cast<uint8_t*>(&arena + 1) + arena.used;
    arena.used += size;
  } else {
    void* memory = FaceDetect_AlignedAlloc(sizeof(Spill) + size, arena.context);
    if (!memory) return nullptr;
    arena.spills = new (memory) Spill{arena.spills};
    piece = arena.spills + 1;
  }
  MMemSet(piece, 0, size);
  return piece;
}

void FaceArena_Release(FaceArena* arena) {
  if (!arena) return;
  while (arena->spills) {
    // The next link is read before the piece that holds it is freed.
    FaceDetect_AlignedFree(std::exchange(arena->spills, arena->spills->next), arena->context);
  }
  MMemFree(arena->context, arena);
}

}  // namespace lumiset
