// What the stand-in offers to tests. A phone's library has none of this.
#pragma once

#include <cstdint>

#pragma GCC visibility push(default)
extern "C" {

// Makes the nth MMemAlloc from now fail, whatever its thread or context; 1 is the next, 0 none.
void YorvatTest_FailAllocation(int64_t nth);

// Whether that failure is still to come.
bool YorvatTest_FailurePending();

// The number of allocations from the process heap that have not been freed.
int64_t YorvatTest_LiveAllocations();

}  // extern "C"
#pragma GCC visibility pop
