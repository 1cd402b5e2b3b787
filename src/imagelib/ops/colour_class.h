// Classes of colours, looked up by the top 3, 5 and 5 bits of planes 0, 1 and 2. The low byte of
// the entry goes to plane 3. kNullArgument unless the record is I422 and has all four planes.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "imagelib/ops/plane_ops.h"
#include "lumiset/records.h"

namespace lumiset {

inline constexpr int kColourClassEntries = 1 << 13;

// Reads all planes at full resolution. Pixels outside the rectangle, if there is one, get 0.
Status ColourClassLookup(const ImageDescriptor* image, const uint64_t* table,
                         const CornerRect* corners);

// One lookup for each whole 2 x 2 block, at its top-left pixel; planes 1 and 2 are half as wide.
Status ColourClassLookup2x2(const ImageDescriptor* image, const uint64_t* table);

}  // namespace lumiset
