// Brightens and warms an NV21 frame in place, by a weight for each 2 x 2 block.
#pragma once

#include <cstdint>
#include <span>

#include "base/plane.h"

namespace lumiset {

// The chroma plane starts width x height bytes after the luma plane.
struct ToneFrame {
  int width;
  int height;
  int luma_pitch;
  int chroma_pitch;
  uint8_t* data;
};

// The new luma value, 0 to 255, for each old one.
using ToneTable = std::span<const int32_t, 256>;

// Blends luma toward the table's, and raises V above neutral by up to 4 and U below it by up to 9
// as `strength` (0 to 65535) asks. The first two rows of `weights` serve every pair of rows. An odd
// last row or column is left alone.
void ToneEnhanceNv21(const ToneFrame& frame, ConstPlane8 weights, ToneTable table, int strength);

// The same, but V too may rise by 9.
void ToneEnhanceNv21Neon(const ToneFrame& frame, ConstPlane8 weights, ToneTable table,
                         int strength);

}  // namespace lumiset
