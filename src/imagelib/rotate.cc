/*
 * Builds the turns from two moves, a transpose and a left-to-right mirror, combined with planes
 * viewed upside down. The NV21 turn applies them to the tiled part of the luma and then of the
 * chroma, while the mirror and the flip take whole planes. Chroma is moved as pairs, so the order
 * of V and U within a pair is kept.
 */
#include "imagelib/rotate.h"

#include <algorithm>

#include "base/saturate.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

// dst(x, y) = src(y, x), in strips narrow enough for their source rows to stay in the cache.
template <typename T>
void Transpose(Plane<const T> src, Plane<T> dst) {
  constexpr int kStripWidth = 32;
  for (int left = 0; left < src.height; left += kStripWidth) {
    // The last strip may be narrower than the others.
    const int right = std::min(left + kStripWidth, src.height);
    for (int y = 0; y < src.width; ++y) {
      T* out = dst.Row(y);
      for (int x = left; x < right; ++x) out[x] = src.Row(x)[y];
    }
  }
}

// Turns the part of `src` that whole tiles cover, to where a turn of all of it would put that part.
template <typename T>
void RotateWholeTiles(int degrees, Size tile, Plane<T> src, Plane<T> dst) {
  // Pixels outside the whole tiles are not copied, and their places in the destination keep what
  // they held.
  const Size covered = {RoundDown(src.width, tile.width), RoundDown(src.height, tile.height)};
  const Size rest = {src.width - covered.width, src.height - covered.height};
  // The leftover lies at the right and bottom of the source, and the turn decides which
  // destination edges it reaches. A 20 x 12 plane with 8 x 8 tiles has 16 x 8 covered and 4 x 4
  // left over; at 90 degrees the covered part lands at (4, 0), as the bottom rows become the left
  // columns.
  const Point corner = degrees == 90    ? Point{rest.height, 0}
                       : degrees == 270 ? Point{0, rest.width}
                                        : Point{rest.width, rest.height};
  RotatePlane<T>(degrees, src.Crop(Rect::Of(covered)),
                 dst.Crop(Rect::At(corner, RotatedSize(covered, degrees))));
}

}  // namespace

template <typename T>
void MirrorPlane(Plane<const std::type_identity_t<T>> src, Plane<T> dst) {
  for (int y : src.Rows()) std::reverse_copy(src.Row(y), src.Row(y) + src.width, dst.Row(y));
}

// T is deduced from `dst` alone, so a writable source plane can be passed as well.
template <typename T>
void RotatePlane(int degrees, Plane<const std::type_identity_t<T>> src, Plane<T> dst) {
  if (src.Empty() || dst.Empty()) return;
  // Gives dst(x, y) = src(y, height - 1 - x): in a plane 3 high, the bottom-left pixel (0, 2) goes
  // to the top left.
  if (degrees == 90) Transpose(src.UpsideDown(), dst);
  if (degrees == 180) MirrorPlane(src.UpsideDown(), dst);
  // Source column y is written to destination row width - 1 - y, so the last column becomes the
  // top row.
  if (degrees == 270) Transpose(src, dst.UpsideDown());
}

// The definitions are in a source file, so other files can link to just these element types; a new
// one needs a line here for both templates.
template void MirrorPlane(ConstPlane8, Plane8);
template void MirrorPlane(ConstChromaPlane, ChromaPlane);
template void MirrorPlane(Plane<const Pixel3>, Plane<Pixel3>);
template void MirrorPlane(Plane<const uint32_t>, Plane<uint32_t>);
template void RotatePlane(int, ConstPlane8, Plane8);
template void RotatePlane(int, ConstChromaPlane, ChromaPlane);
template void RotatePlane(int, Plane<const Pixel3>, Plane<Pixel3>);
template void RotatePlane(int, Plane<const uint32_t>, Plane<uint32_t>);

void RotateNv21(const ImageDescriptor& src, const ImageDescriptor& dst, int mode) {
  const int degrees = mode == 1 ? 90 : mode == 3 ? 270 : 180;
  const Size tile = {8, degrees == 180 ? 2 : 8};
  RotateWholeTiles(degrees, tile, LumaOf(src), LumaOf(dst));
  // Half the tile in both directions keeps the chroma part over the same pixels as the luma part.
  RotateWholeTiles(degrees, tile.Halved(), ChromaOf(src), ChromaOf(dst));
}

Status MirrorNv21(const ImageDescriptor& src, const ImageDescriptor& dst) {
  if (src.format != TD_COLOR_FMT_NV21) return Status::kUnsupportedImage;
  MirrorPlane(LumaOf(src), LumaOf(dst));
  MirrorPlane(ChromaOf(src), ChromaOf(dst));
  return Status::kOk;
}

Status FlipNv21(const ImageDescriptor& src, const ImageDescriptor& dst) {
  if (src.format != TD_COLOR_FMT_NV21) return Status::kUnsupportedImage;
  if (src.height >= 1) CopyPlane(LumaOf(src).UpsideDown(), LumaOf(dst));
  // At height 1 there is luma to flip but no full pair of rows for chroma.
  if (src.height >= 2) CopyPlane(ChromaOf(src).UpsideDown(), ChromaOf(dst));
  return Status::kOk;
}

}  // namespace lumiset
