// Which colours look like skin.
#pragma once

#include <cstdint>

#include "base/plane.h"

namespace lumiset {

// 0 for a colour that is nothing like skin, up to 255. It grades cells of 16 lumas by 2 x 2 chroma
// values; `vu` is in NV21's order.
uint8_t SkinLikelihood(uint8_t luma, ChromaPair vu);

}  // namespace lumiset
