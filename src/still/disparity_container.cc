/*
 * Wraps a disparity blob into the container's layout and takes it out again. Both ways copy fifty
 * blocks with a gap after each and then the rest in one piece, and both reverse the rows through
 * DispContainer_FlipRows, which also checks the blob. Unwrapping relies on the size and offset
 * that DispContainer_BlobSize has checked.
 */
#include "still/disparity_container.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "still/byte_order.h"
#include "still/disparity_blob.h"

namespace lumiset {
namespace {

constexpr std::array<uint8_t, 4> kMagic = {'P', 'M', 'P', 'D'};
constexpr int32_t kVersion = 2 | 100 << 16;  // two 16-bit fields
constexpr int kBlobSizeOffset = 16;
constexpr int kFirstBlockOffset = 20;
constexpr int kHeaderBytes = 32;

constexpr int kLeadInBytes = 1024;
constexpr uint8_t kLeadInFill = 0x80;
constexpr int32_t kFirstBlock = kHeaderBytes + kLeadInBytes;

constexpr int kBlockCount = 50;
constexpr int kBlockBytes = 1024;
constexpr int kGapBytes = 128;  // after each block

// These tie the literals in the header to the layout here: 1056 + 50 * 128 + 4 = 7460.
static_assert(kMinWrappedBlobBytes == kBlockCount * kBlockBytes);
static_assert(DispContainer_Size(0) == kFirstBlock + kBlockCount * kGapBytes + kWordBytes);

}  // namespace

bool DispContainer_IsWrapped(std::span<const uint8_t> data) {
  return data.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), data.begin());
}

Status DispContainer_Wrap(std::span<uint8_t> blob, std::span<uint8_t> out) {
  if (blob.size() < kMinWrappedBlobBytes ||
      std::ssize(out) < DispContainer_Size(std::ssize(blob))) {
    return Status::kWrongState;
  }
  // The sizes are checked first because this already changes the blob.
  RETURN_IF_ERROR(DispContainer_FlipRows(blob));

  const auto declared_size = static_cast<int32_t>(out.size());
  const auto blob_size = static_cast<int32_t>(blob.size());
  uint8_t* next = std::copy(kMagic.begin(), kMagic.end(), out.data());
  // With the magic these seven words fill the 32 header bytes, which puts the blob size at 16 and
  // the first block's offset at 20.
  for (int32_t word : {kVersion, 1, declared_size, blob_size, kFirstBlock, 0, 0}) {
    next = StoreWord(next, word);
  }
  next = std::fill_n(next, kLeadInBytes, kLeadInFill);
  for (int k = 0; k < kBlockCount; ++k) {
    // Block k lands at 1056 + k * 1152, so the second begins at 2208 and the unbroken rest at
    // 58656.
    next = std::copy_n(&blob[k * kBlockBytes], kBlockBytes, next);
    std::iota(next, next + kGapBytes, uint8_t{0});
    next += kGapBytes;
  }
  next = std::copy(blob.begin() + kMinWrappedBlobBytes, blob.end(), next);
  StoreWord(next, 0);
  return Status::kOk;
}

Status DispContainer_BlobSize(std::span<const uint8_t> container, int32_t& size) {
  if (container.size() < kHeaderBytes) return Status::kWrongState;
  const int32_t blob_size = LoadWord(&container[kBlobSizeOffset]);
  const int64_t first_block = LoadWord(&container[kFirstBlockOffset]);
  // Summed in 64 bits, since the stored words can be as large as 32 bits allow.
  const int64_t end = first_block + kBlockCount * kGapBytes + blob_size;
  if (blob_size < kMinWrappedBlobBytes || first_block < 0 || end > std::ssize(container)) {
    return Status::kWrongState;
  }
  size = blob_size;
  return Status::kOk;
}

Status DispContainer_Unwrap(std::span<const uint8_t> container, std::span<uint8_t> blob) {
  int32_t size = 0;
  RETURN_IF_ERROR(DispContainer_BlobSize(container, size));
  if (size != std::ssize(blob)) return Status::kWrongState;

  // The start comes from the header and not from kFirstBlock, so a lead-in of another length can
  // be read too.
  const uint8_t* next = &container[LoadWord(&container[kFirstBlockOffset])];
  for (int k = 0; k < kBlockCount; ++k, next += kBlockBytes + kGapBytes) {
    std::copy_n(next, kBlockBytes, &blob[k * kBlockBytes]);
  }
  std::copy_n(next, size - kMinWrappedBlobBytes, blob.begin() + kMinWrappedBlobBytes);
  // The rows can be found only once the blob's own header is back in place, so a damaged blob is
  // noticed after the buffer has been filled.
  return DispContainer_FlipRows(blob);
}

}  // namespace lumiset
