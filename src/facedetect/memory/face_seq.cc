/*
 * Makes room in lists block by block. A full list first takes a spare block left by an earlier
 * clear, then tries to widen its last block, and only then allocates a new one. Widening and
 * trimming both rest on the last block ending where the storage's free space begins.
 */
#include "facedetect/memory/face_seq.h"

#include <algorithm>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kGrowthBytes = 1024;
constexpr int kHeaderBytes = sizeof(FaceSeqBlock);

// Rounded as the storage rounds, or the end test below would fail: 3 records of 12 bytes take 40.
int BytesOf(int records, int record_size) {
  return RoundUp(records * record_size, FaceStorage::kAlignment);
}

// Whether nothing has been taken from the storage since `block`.
bool EndsAtFreeSpace(FaceSeqBlock& block, const FaceStorage& storage, int record_size) {
  return block.Records<uint8_t>() + BytesOf(block.capacity, record_size) == storage.FreeSpace();
}

// Possible while nothing else has been taken from the storage since the block was.
bool ExtendInPlace(FaceSeqBlock& block, FaceStorage& storage, int record_size, int wanted) {
  if (!EndsAtFreeSpace(block, storage, record_size)) return false;
  const int added = std::min(wanted, storage.free / record_size);
  storage.free -=
      BytesOf(block.capacity + added, record_size) - BytesOf(block.capacity, record_size);
  block.capacity += added;
  return added > 0;
}

FaceSeqBlock* NewBlock(FaceStorage& storage, int record_size, int wanted) {
  // The rest of the storage's block is used up, unless it is too small to be worth a header.
  const int fitting = (storage.free - kHeaderBytes) / record_size;
  // If 60 are wanted, room for 20 is used as it is; room for 19 is passed over, and asking for all
  // 60 makes the storage begin a new block.
  const int capacity = fitting >= std::max(wanted / 3, 1) ? std::min(fitting, wanted) : wanted;
  void* memory = FaceStorage_Alloc(storage, kHeaderBytes + capacity * record_size);
  return memory ? new (memory) FaceSeqBlock{.capacity = capacity} : nullptr;
}

}  // namespace

Status FaceSeq_Grow(FaceSeqBlocks& seq, int record_size) {
  // A reference to the link itself, so that assigning a new block also chains it.
  FaceSeqBlock*& next = seq.last ? seq.last->next : seq.first;
  if (!next) {
    const int room = std::min(kGrowthBytes, seq.storage->Capacity() - kHeaderBytes);
    const int wanted = std::max(room / record_size, 1);
    if (seq.last && ExtendInPlace(*seq.last, *seq.storage, record_size, wanted)) return Status::kOk;
    next = NewBlock(*seq.storage, record_size, wanted);
    if (!next) return Status::kOutOfMemory;
  }
  seq.last = next;
  return Status::kOk;
}

void FaceSeq_Trim(FaceSeqBlocks& seq, int record_size) {
  FaceSeqBlock* const block = seq.last;
  if (!block || !EndsAtFreeSpace(*block, *seq.storage, record_size)) return;
  seq.storage->free += BytesOf(block->capacity, record_size) - BytesOf(block->count, record_size);
  block->capacity = block->count;
}

void FaceSeq_Clear(FaceSeqBlocks& seq) {
  // Empty blocks come only after the used ones, so the first ends the walk. Capacities stay for
  // reuse.
  for (FaceSeqBlock* block = seq.first; block && block->count > 0; block = block->next) {
    block->count = 0;
  }
  seq.last = nullptr;
  seq.total = 0;
}

}  // namespace lumiset
