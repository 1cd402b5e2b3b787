/*
 * Fills margins by reflection, in place at the ends of rows or around a copied plane.
 */
#include "filters/mirror_pad.h"

namespace lumiset {
namespace {

template <typename T>
void MirrorRowEnds(Plane<T> plane, int left, int right) {
  // An empty plane has no element to mirror.
  if (plane.Empty()) return;
  const int width = plane.width;
  for (int y : plane.Rows()) {
    T* row = plane.Row(y);
    // Only elements inside the plane are read, never margins already written, so any width of
    // margin works.
    for (int x = -left; x < 0; ++x) row[x] = row[MirrorIndex(x, width)];
    for (int x = width; x < width + right; ++x) row[x] = row[MirrorIndex(x, width)];
  }
}

}  // namespace

void MirrorPadRows(Plane8 plane, int left, int right) { MirrorRowEnds(plane, left, right); }

void MirrorPadRows32(Plane<uint32_t> plane, int left, int right) {
  MirrorRowEnds(plane, left, right);
}

void CopyWithMirrorPad(ConstPlane8 src, Plane8 dst, Point corner) {
  if (src.Empty()) return;
  for (int y : dst.Rows()) {
    const Plane8 row = dst.Crop(Rect::At({corner.x, y}, {src.width, 1}));
    // Margin rows come straight from their mirrored source row: with corner.y = 2, row 0 copies
    // source row 2 if there are at least three.
    std::copy_n(src.Row(MirrorIndex(y - corner.y, src.height)), src.width, row.data);
    MirrorPadRows(row, corner.x, dst.width - corner.x - src.width);
  }
}

}  // namespace lumiset
