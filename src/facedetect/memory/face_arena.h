// The detector's aligned allocations, and the one block that holds all its images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "base/buffer.h"
#include "base/plane.h"
#include "base/saturate.h"

namespace lumiset {

inline constexpr size_t kFaceAlignment = 32;

// Memory aligned to kFaceAlignment; null when there is none, or for more than 1 GiB.
void* FaceDetect_AlignedAlloc(size_t size, MemContext context);

// Frees what FaceDetect_AlignedAlloc gave; null is allowed.
void FaceDetect_AlignedFree(void* block, MemContext context);

// A record in aligned memory, or null. It remembers its allocator in a field named `context`.
template <typename Record>
Record* NewFaceRecord(MemContext context) {
  void* memory = FaceDetect_AlignedAlloc(sizeof(Record), context);
  return memory ? new (memory) Record{.context = context} : nullptr;
}

template <typename Record>
void DeleteFaceRecord(Record* record) {
  if (!record) return;
  const MemContext context = record->context;
  record->~Record();
  FaceDetect_AlignedFree(record, context);
}

// Hands out pieces of one zeroed block, which are all released together.
struct FaceArena;

// Null for a size of 0 or when memory runs out.
FaceArena* FaceArena_Create(size_t size, MemContext context);

// Zeroed memory, aligned to 4 bytes. What the block has no room for is allocated apart and released
// with it; null when that fails.
void* FaceArena_Alloc(size_t size, FaceArena& arena);

void FaceArena_Release(FaceArena* arena);

using FaceArenaOwner = Owner<FaceArena, FaceArena_Release>;

// A plane whose rows are whole 32-bit words.
template <typename T>
using FaceImage = Plane<T>;

template <typename T>
FaceImage<T> FaceImage_Wrap(Size size, T* pixels) {
  return {pixels, size.width, size.height, RoundUp(size.width * ptrdiff_t{sizeof(T)}, 4)};
}

template <typename T>
size_t FaceImageBytes(Size size) {
  return FaceImage_Wrap<T>(size, nullptr).stride * size.height;
}

// A zeroed image in the arena; Empty() when memory runs out.
template <typename T>
FaceImage<T> FaceImage_Create(Size size, FaceArena& arena) {
  return FaceImage_Wrap(size, static_cast<T*>(FaceArena_Alloc(FaceImageBytes<T>(size), arena)));
}

}  // namespace lumiset
