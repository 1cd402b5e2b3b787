// Growing lists of plain records in a FaceStorage. Records never move, and a list that has been
// cleared fills the same memory again.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

#include "facedetect/memory/face_storage.h"

namespace lumiset {

// Its records follow it.
struct FaceSeqBlock {
  FaceSeqBlock* next = nullptr;
  int capacity = 0;
  int count = 0;

  template <typename T>
  T* Records() {
    return reinterpret_cast<T*>(this + 1);
  }
};

// Walks a list from its first record; the list must not change meanwhile.
template <typename T>
struct FaceSeqReader {
  FaceSeqBlock* block = nullptr;
  int index = 0;

  T& operator*() const { return block->Records<T>()[index]; }
  void operator++() {
    if (++index == block->count) *this = {block->next};
  }
  // Spare blocks are empty, and come last.
  bool operator!=(std::nullptr_t) const { return block && block->count > 0; }
};

// The part of a list that does not depend on the type of its records.
struct FaceSeqBlocks {
  FaceStorage* storage = nullptr;
  FaceSeqBlock* first = nullptr;
  FaceSeqBlock* last = nullptr;  // that is in use
  int total = 0;
};

template <typename T>
struct FaceSeq : FaceSeqBlocks {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= FaceStorage::kAlignment);

  // A copy would share the blocks.
  FaceSeq() = default;
  FaceSeq(FaceSeq&&) noexcept = default;
  FaceSeq& operator=(FaceSeq&&) noexcept = default;

  bool Empty() const { return total == 0; }
  FaceSeqReader<T> begin() const { return {first}; }
  std::nullptr_t end() const { return nullptr; }
};

// An empty list, which takes no memory until something is pushed.
template <typename T>
FaceSeq<T> FaceSeq_Create(FaceStorage& storage) {
  FaceSeq<T> seq;
  seq.storage = &storage;
  return seq;
}

// Makes room in a full list for at least one more record.
Status FaceSeq_Grow(FaceSeqBlocks& seq, int record_size);

void FaceSeq_Clear(FaceSeqBlocks& seq);

template <typename T>
Status FaceSeq_Push(FaceSeq<T>& seq, const std::type_identity_t<T>& record) {
  if (!seq.last || seq.last->count == seq.last->capacity) {
    RETURN_IF_ERROR(FaceSeq_Grow(seq, sizeof(T)));
  }
  new (seq.last->template Records<T>() + seq.last->count++) T(record);
  ++seq.total;
  return Status::kOk;
}

// Pushes the records of another list that `wanted` accepts.
template <typename T, typename Wanted>
Status FaceSeq_Append(FaceSeq<T>& seq, const FaceSeq<T>& from, const Wanted& wanted) {
  for (const T& record : from) {
    if (wanted(record)) RETURN_IF_ERROR(FaceSeq_Push(seq, record));
  }
  return Status::kOk;
}

template <typename T>
Status FaceSeq_Append(FaceSeq<T>& seq, const FaceSeq<T>& from) {
  return FaceSeq_Append(seq, from, [](const T&) { return true; });
}

// A negative index counts from the end. Null if there is no such record.
template <typename T>
T* FaceSeq_GetElem(const FaceSeq<T>& seq, int index) {
  if (index < 0) index += seq.total;
  if (index < 0 || index >= seq.total) return nullptr;
  FaceSeqBlock* block = seq.first;
  for (; index >= block->count; block = block->next) index -= block->count;
  return block->Records<T>() + index;
}

}  // namespace lumiset
