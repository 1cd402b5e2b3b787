// Memory for the lists of one run: handed out from a chain of blocks, and released all at once.
#pragma once

#include "base/buffer.h"
#include "base/status.h"

namespace lumiset {

struct FaceStorage {
  struct Block;

  static constexpr int kDefaultBlockSize = 8064;
  static constexpr int kAlignment = 8;

  MemContext context;
  FaceStorage* parent = nullptr;  // lends its blocks
  int block_size = 0;
  Block* first = nullptr;
  Block* current = nullptr;  // those after it are spare
  int free = 0;              // bytes at the end of the current block

  // The bytes that an empty block offers.
  int Capacity() const;

  // Where the next allocation from the current block begins.
  uint8_t* FreeSpace() const;
};

// A block size below 1 means the default. Null when memory runs out.
FaceStorage* FaceStorage_Create(int block_size, MemContext context);

// For short-lived data: it borrows the parent's spare blocks, and must be released first.
FaceStorage* FaceStorage_CreateChild(FaceStorage& parent);

// Null when memory runs out, or for more than Capacity().
void* FaceStorage_Alloc(FaceStorage& storage, int size);

// Leaves the rest of the current block unused and begins an empty one.
Status FaceStorage_NextBlock(FaceStorage& storage);

// Frees the blocks, or gives them to the parent. Null is allowed.
void FaceStorage_Release(FaceStorage* storage);

using FaceStorageOwner = Owner<FaceStorage, FaceStorage_Release>;

}  // namespace lumiset
