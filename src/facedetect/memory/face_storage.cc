/*
 * Hands out memory by moving through a chain of blocks in which `current` divides the used from
 * the spare. When the chain has no spare, a block is borrowed from the nearest ancestor that has
 * one, or allocated. Releasing a child puts its blocks among its parent's spares, so the parent
 * must still exist.
 */
#include "facedetect/memory/face_storage.h"

#include <algorithm>
#include <utility>

#include "facedetect/memory/face_arena.h"

namespace lumiset {

struct FaceStorage::Block {
  Block* next;
};

namespace {

using Block = FaceStorage::Block;

// The link to the first block that is not in use.
Block*& Spares(FaceStorage& storage) {
  // Without a current block the whole chain is spare, as when a child has returned blocks to a
  // parent that took none.
  return storage.current ? storage.current->next : storage.first;
}

Block* BorrowOrAllocate(FaceStorage& storage) {
  for (FaceStorage* lender = storage.parent; lender; lender = lender->parent) {
    Block*& spare = Spares(*lender);
    // The block leaves the lender's chain. A child has its parent's block size, so it fits.
    if (spare) return std::exchange(spare, spare->next);
  }
  return static_cast<Block*>(FaceDetect_AlignedAlloc(storage.block_size, storage.context));
}

}  // namespace

int FaceStorage::Capacity() const { return block_size - int{sizeof(Block)}; }

uint8_t* FaceStorage::FreeSpace() const {
  return current ? reinterpret_cast<uint8_t*>(current) + block_size - free : nullptr;
}

FaceStorage* FaceStorage_Create(int block_size, MemContext context) {
  auto* storage = NewFaceRecord<FaceStorage>(context);
  if (!storage) return nullptr;
  storage->block_size = block_size < 1 ? FaceStorage::kDefaultBlockSize
                                       : RoundUp(block_size, FaceStorage::kAlignment);
  return storage;
}

FaceStorage* FaceStorage_CreateChild(FaceStorage& parent) {
  FaceStorage* child = FaceStorage_Create(parent.block_size, parent.context);
  if (child) child->parent = &parent;
  return child;
}

void* FaceStorage_Alloc(FaceStorage& storage, int size) {
  if (size > storage.Capacity()) return nullptr;
  if (size > storage.free && FaceStorage_NextBlock(storage) != Status::kOk) return nullptr;
  void* memory = storage.FreeSpace();
  // Blocks end on a multiple of 8, so rounding the rest down aligns the next piece: 8056 - 12
  // leaves 8040.
  storage.free = RoundDown(storage.free - size, FaceStorage::kAlignment);
  return memory;
}

Status FaceStorage_NextBlock(FaceStorage& storage) {
  Block*& spare = Spares(storage);
  if (!spare) {
    spare = BorrowOrAllocate(storage);
    if (!spare) return Status::kOutOfMemory;
    // A borrowed block still points into the lender's chain, and a fresh one holds no link yet.
    spare->next = nullptr;
  }
  storage.current = spare;
  storage.free = storage.Capacity();
  return Status::kOk;
}

void FaceStorage_Release(FaceStorage* storage) {
  if (!storage) return;
  while (Block* block = storage->first) {
    storage->first = block->next;
    if (storage->parent) {
      block->next = std::exchange(Spares(*storage->parent), block);
    } else {
      FaceDetect_AlignedFree(block, storage->context);
    }
  }
  DeleteFaceRecord(storage);
}

}  // namespace lumiset
