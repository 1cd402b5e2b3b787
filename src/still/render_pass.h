// The render pass: from the main image, its disparity map and a focus point to the picture.
#pragma once

#include <cstdint>
#include <span>

#include "base/plane.h"
#include "base/status.h"
#include "lumiset/records.h"

namespace lumiset {

struct StillEngine;

struct FocusRecord {
  int x = 0;  // in source pixels; a point outside is moved to the nearest edge
  int y = 0;
  int level = 0;  // of blur, from 0 to the engine's maximum
};

// Over the part of the window that lies inside the map, as `centre` must. Of an even number of
// values, the mean of the middle two, rounded up.
int FocusMedian5x5(ConstPlane8 map, Point centre);

// Renders with the engine's map. A render-only engine first loads that from `blob` if it has none;
// otherwise the blob is not read. The engine keeps the renderer, and in it the working images of
// `src`, until it is dropped or a source of another size or format comes.
//
// With nothing to blur (a flat map, level 0) `dst` gets the source in its own format, as it does,
// where possible, after a damaged blob (kWrongState) or a failure of the renderer.
Status StillEngine_Render(StillEngine& engine, std::span<const uint8_t> blob,
                          const ImageDescriptor& src, const FocusRecord& focus,
                          const ImageDescriptor& dst);

// What a render gives when it blurs nothing. Both records must be well formed.
Status ConvertOutput(StillEngine& engine, const ImageDescriptor& src, const ImageDescriptor& dst);

}  // namespace lumiset
