/*
 * Replaces the ways in which the process asks for memory and threads, so that one chosen request
 * can be refused. Requests for memory pass through RefusesMemory and new threads through Refuses,
 * which count down to the failure set by FailRequest. The forms of operator new meet in the
 * aligned one and those of delete in the plain one, where live objects are counted.
 */
#include "fault_injection.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#include "yorvat/memory.h"
#include "yorvat/testing.h"

namespace lumiset {
namespace {

// Indexed by Resource; zero or less means that no failure is due. Constant initialisation matters,
// as operator new may run before dynamic initialisation has begun.
constinit std::atomic<int64_t> requests_until_failure[2] = {};
constinit std::atomic<int64_t> live_objects = 0;
constinit thread_local int64_t allocations_of_this_thread = 0;

std::atomic<int64_t>& Countdown(Resource resource) {
  return requests_until_failure[static_cast<int>(resource)];
}

// After FailRequest with 3 the count goes 3, 2, 1, and the request that brings it to 0 is refused.
// If threads race past the first test the count may drop below zero, but a single one of them sees
// 0.
bool Refuses(Resource resource) { return Countdown(resource) > 0 && --Countdown(resource) == 0; }

// A request with a context may be refused too, but is not added to the thread's count.
bool RefusesMemory(MemContext context = nullptr) {
  if (!context) ++allocations_of_this_thread;
  return Refuses(Resource::kMemory);
}

}  // namespace

void FailRequest(Resource resource, int64_t nth) { Countdown(resource) = nth; }
bool IsFailurePending(Resource resource) { return Countdown(resource) > 0; }
int64_t LiveAllocations() { return live_objects + YorvatTest_LiveAllocations(); }
int64_t AllocationsOfThisThread() { return allocations_of_this_thread; }

}  // namespace lumiset

using lumiset::Refuses;
using lumiset::RefusesMemory;
using lumiset::Resource;

// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
#pragma GCC visibility push(default)
extern "C" {

// The linker sends the library's own calls here.
void* __real_MMemAlloc(MemContext context, size_t size);
void* __real_malloc(size_t size);

void* __wrap_MMemAlloc(MemContext context, size_t size) {
  return RefusesMemory(context) ? nullptr : __real_MMemAlloc(context, size);
}

void* __wrap_malloc(size_t size) { return RefusesMemory() ? nullptr : __real_malloc(size); }

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                   void* argument) noexcept {
  // This definition hides the system's, so the real one is looked up as the next in line, once.
  static const auto create =
      reinterpret_cast<decltype(&pthread_create)>(dlsym(RTLD_NEXT, "pthread_create"));
  // The error is returned, not put in errno, as callers of pthread_create expect.
  return Refuses(Resource::kThread) ? EAGAIN : create(thread, attributes, routine, argument);
}

}  // extern "C"

// OpenCV's allocator, which its matrices go through.
namespace cv {

void* fastMalloc(size_t size) {
  constexpr size_t kAlignment = 64;
  // Goes through the counted operator, so a refusal reaches OpenCV as std::bad_alloc.
  return operator new (size, std::align_val_t{kAlignment});
}

// The alignment may be zero because the delete operators below ignore it.
void fastFree(void* memory) { operator delete (memory, std::align_val_t{}); }

}  // namespace cv

void* operator new(size_t size, std::align_val_t alignment) {
  void* memory = nullptr;
  // The refusal is tested first, so a refused request allocates nothing and leaves the live count
  // alone.
  if (RefusesMemory() || posix_memalign(&memory, size_t(alignment), size) != 0) {
    throw std::bad_alloc();
  }
  ++lumiset::live_objects;
  return memory;
}

void* operator new(size_t size) {
  return operator new (size, std::align_val_t{__STDCPP_DEFAULT_NEW_ALIGNMENT__});
}

// Wraps the throwing form rather than allocating itself, so each request is counted once.
void* operator new(size_t size, const std::nothrow_t&) noexcept try {
  return operator new(size);
} catch (const std::bad_alloc&) {
  return nullptr;
}

void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}

void operator delete(void* memory) noexcept {
  // Deleting null is allowed and was never counted. free is the right partner because the memory
  // comes from posix_memalign.
  if (memory) --lumiset::live_objects;
  std::free(memory);
}

void operator delete(void* memory, size_t) noexcept { operator delete(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { operator delete(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { operator delete(memory); }
void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete[](void* memory, size_t) noexcept { operator delete(memory); }
#pragma GCC visibility pop
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
