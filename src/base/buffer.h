// Owners of memory from the platform's allocator.
#pragma once

#include <limits>
#include <memory>
#include <span>
#include <utility>

#include "base/plane.h"
#include "base/status.h"
#include "yorvat/memory.h"

namespace lumiset {

inline constexpr MemContext kProcessHeap = nullptr;

// A move-only array of plain values. It must not outlive the context that it came from.
template <typename T>
class Buffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  Buffer() = default;
  Buffer(Buffer&& other) noexcept { *this = std::move(other); }
  Buffer& operator=(Buffer&& other) noexcept {
    if (this == &other) return *this;
    Release();
    context_ = other.context_;
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
  }
  ~Buffer() { Release(); }

  // Replaces the contents by `count` uninitialised values. On failure the buffer is empty.
  Status Allocate(MemContext context, size_t count) {
    Release();
    if (count > std::numeric_limits<ptrdiff_t>::max() / sizeof(T)) return Status::kOutOfMemory;
    context_ = context;
    data_ = static_cast<T*>(MMemAlloc(context, count * sizeof(T)));
    if (!data_) return Status::kOutOfMemory;
    size_ = count;
    return Status::kOk;
  }

  Status AllocateZeroed(MemContext context, size_t count) {
    RETURN_IF_ERROR(Allocate(context, count));
    MMemSet(data_, 0, count * sizeof(T));
    return Status::kOk;
  }

  void Release() {
    if (data_) MMemFree(context_, std::exchange(data_, nullptr));
    size_ = 0;
  }

  T* data() const { return data_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() const { return data_; }
  T* end() const { return data_ + size_; }
  T& operator[](size_t index) const { return data_[index]; }
  std::span<T> Span() const { return {data_, size_}; }

 private:
  MemContext context_ = kProcessHeap;
  T* data_ = nullptr;
  size_t size_ = 0;
};

// A plane that owns its elements, in packed rows. It is passed wherever a Plane is taken.
template <typename T>
class PlaneBuffer : public Plane<T> {
 public:
  PlaneBuffer() = default;
  PlaneBuffer(PlaneBuffer&& other) noexcept { *this = std::move(other); }
  PlaneBuffer& operator=(PlaneBuffer&& other) noexcept {
    SetView(std::exchange(static_cast<Plane<T>&>(other), {}));
    elements_ = std::move(other.elements_);
    return *this;
  }

  // Replaces the contents by uninitialised ones. On failure the plane is empty.
  Status Allocate(MemContext context, Size size) {
    Release();
    RETURN_IF_ERROR(elements_.Allocate(context, size.Area()));
    SetView(Plane<T>::Packed(elements_.data(), size));
    return Status::kOk;
  }

  Status AllocateZeroed(MemContext context, Size size) {
    RETURN_IF_ERROR(Allocate(context, size));
    MMemSet(elements_.data(), 0, elements_.size() * sizeof(T));
    return Status::kOk;
  }

  void Release() {
    elements_.Release();
    SetView({});
  }

  Plane<T> View() const { return *this; }

 private:
  void SetView(Plane<T> view) { static_cast<Plane<T>&>(*this) = view; }

  Buffer<T> elements_;
};

// The owner of a handle that `Destroy` releases: Owner<Event, Event_Destroy>.
template <auto Destroy>
struct DestroyWith {
  template <typename T>
  void operator()(T* handle) const {
    static_cast<void>(Destroy(handle));
  }
};

template <typename T, auto Destroy>
using Owner = std::unique_ptr<T, DestroyWith<Destroy>>;

}  // namespace lumiset
