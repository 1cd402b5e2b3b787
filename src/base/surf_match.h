// A feature as two images see it.
#pragma once

namespace lumiset {

// In pixels of the first (main) and of the second (auxiliary) image.
struct SurfMatch {
  float x0 = 0;
  float y0 = 0;
  float x1 = 0;
  float y1 = 0;
};

}  // namespace lumiset
