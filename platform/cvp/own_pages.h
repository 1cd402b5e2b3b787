// An allocator that gives large arrays pages of their own.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>

namespace cvp {

// The C heap serves a large block from whichever thread's arena is at hand, and once it has been
// freed it raises the size below which the heap keeps what is freed. The matcher is made afresh
// for every session, on the thread that starts it: through the heap, a stream whose estimate is
// reset now and then would grow for thousands of frames. Its planes therefore take pages of their
// own, which go back to the system with them.
template <typename T>
struct OwnPages {
  using value_type = T;
  static constexpr size_t kLeastBytes = size_t{128} << 10;  // where the heap itself starts to map

  OwnPages() = default;
  template <typename U>
  explicit OwnPages(const OwnPages<U>&) {}

  T* allocate(size_t count) {
    const size_t bytes = count * sizeof(T);
    if (!kMapsPages || bytes < kLeastBytes) return static_cast<T*>(::operator new(bytes));
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(pages);
  }

  void deallocate(T* memory, size_t count) {
    const size_t bytes = count * sizeof(T);
    if (!kMapsPages || bytes < kLeastBytes) return ::operator delete(memory);
    munmap(memory, bytes);
  }

  bool operator==(const OwnPages&) const = default;

 private:
  // The sanitizer watches the heap's blocks, not pages mapped by hand.
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kMapsPages = false;
#else
  static constexpr bool kMapsPages = true;
#endif
};

}  // namespace cvp
