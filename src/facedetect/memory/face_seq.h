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
struct FaceSeq;

// Points `reader` at the first record of `seq`. kInvalidArgument if either is null.
template <typename T>
Status FaceSeqReader_Start(const FaceSeq<T>* seq, FaceSeqReader<T>* reader) {
  if (!seq || !reader) return Status::kInvalidArgument;
  *reader = {seq->first};
  return Status::kOk;
}

template <typename T>
struct FaceSeq : FaceSeqBlocks {
  static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= FaceStorage::kAlignment);

  // A copy would share the blocks.
  FaceSeq() = default;
  FaceSeq(FaceSeq&&) noexcept = default;
  FaceSeq& operator=(FaceSeq&&) noexcept = default;

  bool Empty() const { return total == 0; }
  FaceSeqReader<T> begin() const {
    FaceSeqReader<T> reader;
    static_cast<void>(FaceSeqReader_Start(this, &reader));
    return reader;
  }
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

// Gives the storage back what the last block in use has reserved beyond its records, if nothing
// has been taken from the storage since.
void FaceSeq_Trim(FaceSeqBlocks& seq, int record_size);

template <typename T>
Status FaceSeq_Push(FaceSeq<T>& seq, const std::type_identity_t<T>& record) {
  if (!seq.last || seq.last->count == seq.last->capacity) {
    RETURN_IF_ERROR(FaceSeq_Grow(seq, sizeof(T)));
  }
  new (seq.last->template Records<T>() + seq.last->count++) T(record);
  ++seq.total;
  return Status::kOk;
}

// Appends records to a list without counting each in the list's total: the total, and so
// Empty(), FaceSeq_GetElem and further FaceSeq_Push calls, are right again after
// FaceSeqWriter_Flush or FaceSeqWriter_End.
template <typename T>
class FaceSeqWriter {
 public:
  explicit FaceSeqWriter(FaceSeq<T>& seq) : seq_(seq) {}

  FaceSeq<T>& seq() const { return seq_; }

  Status Write(const T& record) {
    if (!seq_.last || seq_.last->count == seq_.last->capacity) {
      RETURN_IF_ERROR(FaceSeq_Grow(seq_, sizeof(T)));
    }
    new (seq_.last->template Records<T>() + seq_.last->count++) T(record);
    ++unflushed_;
    return Status::kOk;
  }

 private:
  template <typename U>
  friend void FaceSeqWriter_Flush(FaceSeqWriter<U>& writer);

  FaceSeq<T>& seq_;
  int unflushed_ = 0;
};

// Brings the list's total up to date with what the writer has written.
template <typename T>
void FaceSeqWriter_Flush(FaceSeqWriter<T>& writer) {
  writer.seq_.total += writer.unflushed_;
  writer.unflushed_ = 0;
}

// Flushes, and returns the room that the list's last block has left to the storage where it can.
// The list may be written on afterwards, by FaceSeq_Push or another writer.
template <typename T>
void FaceSeqWriter_End(FaceSeqWriter<T>& writer) {
  FaceSeqWriter_Flush(writer);
  FaceSeq_Trim(writer.seq(), sizeof(T));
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
