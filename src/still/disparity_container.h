// The "PMPD" container in which the caller stores a disparity blob: a header, then the blob with
// its rows bottom first and its first 50 KiB spread out between filler.
#pragma once

#include <cstdint>
#include <span>

#include "base/status.h"

namespace lumiset {

// Smaller blobs do not fit the layout.
inline constexpr int32_t kMinWrappedBlobBytes = 51200;

// The blob, and the header, lead-in, gaps between blocks and closing word around it.
constexpr int64_t DispContainer_Size(int64_t blob_size) { return blob_size + 7460; }

// Whether `data` begins with the container's four magic bytes.
bool DispContainer_IsWrapped(std::span<const uint8_t> data);

// Writes the container at the start of `out`, whose size it declares as its own. The blob's rows
// are left reversed. kWrongState, with nothing written, for a blob that is damaged or too small or
// an `out` below DispContainer_Size.
Status DispContainer_Wrap(std::span<uint8_t> blob, std::span<uint8_t> out);

// The size of the blob inside. kWrongState unless all of it lies within `container`.
Status DispContainer_BlobSize(std::span<const uint8_t> container, int32_t& size);

// Restores the blob into a buffer of that size. kWrongState if either is damaged.
Status DispContainer_Unwrap(std::span<const uint8_t> container, std::span<uint8_t> blob);

}  // namespace lumiset
