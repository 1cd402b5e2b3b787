// Which colours look like skin.
#pragma once

#include <cstdint>

#include "base/plane.h"

namespace lumiset {

// 0 for a colour that is nothing like skin, up to 255. It grades cells of 16 lumas by 2 x 2 chroma
// values; `vu` is in NV21's order.
uint8_t SkinLikelihood(uint8_t luma, ChromaPair vu);

// A picture in NV21's planes.
struct SkinGuide {
  // The pair for a pixel of the luma; an odd last row or column has that of the one before.
  ChromaPair PairAt(int x, int y) const {
    return chroma.ClampedRow(y / 2)[std::min(x / 2, chroma.width - 1)];
  }

  ConstPlane8 luma;
  ConstChromaPlane chroma;
};

struct SkinColour {
  uint8_t luma;
  ChromaPair vu;
};

// The medians of the skin-like pixels of a face, as far as it lies in the picture; 255 for none.
SkinColour SkinColourFromFace(const SkinGuide& guide, const Rect& face);

// Whether a colour has at least that likelihood, and is not much darker or greyer than `skin`.
bool LooksLikeSkin(uint8_t luma, ChromaPair vu, SkinColour skin, int likelihood);

}  // namespace lumiset
