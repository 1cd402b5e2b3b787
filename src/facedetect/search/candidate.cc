/*
 * Compares, compacts and masks out candidate windows and known faces for the steps of a search.
 */
#include "facedetect/search/candidate.h"

#include <algorithm>
#include <cstdlib>

namespace lumiset {

// Sizes 24 and 35 can be similar, 24 and 36 can't, since 36 is not below 72 >> 1.
bool FaceDetect_SimilarRects(const FaceCandidate& a, const FaceCandidate& b) {
  const auto [smaller, larger] = std::minmax(a.size, b.size);
  const int reach = larger >> 2;
  return std::abs(a.Centre().x - b.Centre().x) <= reach &&
         std::abs(a.Centre().y - b.Centre().y) <= reach && larger < (3 * smaller) >> 1;
}

void FaceDetect_CompactFaces(FaceWorkList& list) {
  // The entry moved into a gap may itself be invalid, so the same place is tested again.
  for (int i = 0; i < list.count; ++i) {
    while (i < list.count && !list.entries[i].valid) list.entries[i] = list.entries[--list.count];
  }
}

void ClearFromMask(const FaceCandidate& face, Plane8 mask) {
  const Point corner = {std::max(face.x >> 1, 0), std::max(face.y >> 1, 0)};
  const int side = std::min({face.size >> 1, mask.width - corner.x, mask.height - corner.y});
  if (side > 1) FillPlane(mask.Crop(Rect::At(corner, {side, side - 1})), 0);
}

}  // namespace lumiset
