// Makes one request for a resource fail, wherever in the process it is made.
#pragma once

#include <cstdint>

namespace lumiset {

enum class Resource {
  kMemory,  // MMemAlloc, the library's malloc, operator new and OpenCV's allocator, counted as one
  kThread,
};

// The nth request from now fails; 1 is the next, 0 none.
void FailRequest(Resource resource, int64_t nth);

// Whether that failure is still to come.
bool IsFailurePending(Resource resource);

// Allocations from MMemAlloc's heap and from operator new that have not been freed.
int64_t LiveAllocations();

// The calling thread's requests for memory, but for those that an arena serves.
int64_t AllocationsOfThisThread();

}  // namespace lumiset
