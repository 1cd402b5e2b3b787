// The detector of interest points: blobs of one size, spread over four bands of the image.
#pragma once

#include "surf_matcher/descriptor.h"
#include "surf_matcher/fast_hessian.h"

namespace lumiset {

// The points found in an image.
struct SurfPoints {
  // There must be room in `storage`.
  void Add(const SurfCandidate& found, float scale) {
    storage[count++] = {static_cast<float>(found.at.x), static_cast<float>(found.at.y), scale,
                        found.laplacian_sign, found.response};
  }
  std::span<SurfPoint> Span() const { return storage.Span().first(count); }

  Buffer<SurfPoint> storage;
  size_t count = 0;
};

// Finds and describes at most 500 points whose response is above `threshold` (not negative), at
// least 60 pixels from the border. An image below 126 x 141 has none.
Status SurfDetector_Detect(MemContext context, ConstPlane8 gray, int32_t threshold,
                           SurfPoints& points);

// Doubles the threshold until at most `cap` candidates are above it, moves those to the front in
// their order, and gives their number. If it cannot be doubled any more the first `cap` stay.
size_t SurfCandidates_Prune(std::span<SurfCandidate> candidates, int32_t threshold, size_t cap);

}  // namespace lumiset
