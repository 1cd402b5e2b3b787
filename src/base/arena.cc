/*
 * Builds a block allocator inside a block from the parent context, and releases both.
 */
#include "base/arena.h"

namespace lumiset {

Status Arena::Create(MemContext parent, size_t bytes) {
  Release();
  RETURN_IF_ERROR(block_.Allocate(parent, bytes));
  allocator_.reset(MMemMgrCreate(block_.data(), bytes));
  return allocator_ ? Status::kOk : Status::kOutOfMemory;
}

void Arena::Release() {
  // Its record lies inside the block, so it goes first.
  allocator_.reset();
  block_.Release();
}

}  // namespace lumiset
