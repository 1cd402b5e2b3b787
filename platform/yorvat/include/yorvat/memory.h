// The memory services of the platform's base library.
#pragma once

#include <cstddef>

#pragma GCC visibility push(default)
extern "C" {

// Where memory comes from: null for the process heap, or a block allocator.
using MemContext = void*;

// At least `size` bytes of unspecified content, aligned to 16; null when there are none left.
void* MMemAlloc(MemContext context, size_t size);

// Returns memory to the context that it came from. Null is accepted.
void MMemFree(MemContext context, void* memory);

void MMemCpy(void* destination, const void* source, size_t count);
void MMemSet(void* destination, int value, size_t count);

// A context that serves allocations from inside `block`, which may itself come from another
// context. Null when the block is too small to hold the bookkeeping.
MemContext MMemMgrCreate(void* block, size_t size);

// Ends the context, with whatever is still allocated from it. The block remains the caller's.
void MMemMgrDestroy(MemContext context);

}  // extern "C"
#pragma GCC visibility pop
