#include "cvp/pair_layout.h"

#include <algorithm>
#include <cstring>

namespace lumiset {
namespace {

constexpr int kTileSide = 4;

// Both slides leave the pixels that nothing moves onto as they are.
void SlideLeft(Plane8 plane, int64_t pixels) {
  if (pixels <= 0 || pixels >= plane.width) return;
  for (int y : plane.Rows())
    std::memmove(plane.Row(y), plane.Row(y) + pixels, plane.width - pixels);
}

void SlideUp(Plane8 plane, int64_t rows) {
  if (rows <= 0) return;
  for (int y = 0; y + rows < plane.height; ++y) {
    std::memcpy(plane.Row(y), plane.Row(y + rows), plane.width);
  }
}

void MirrorInPlace(Plane8 plane) {
  for (int y : plane.Rows()) std::reverse(plane.Row(y), plane.Row(y) + plane.width);
}

// Where a pixel of a plane of `size` lies in the hardware's view of that plane.
Point ToHardwareView(Point p, Size size, int rotation) {
  switch (rotation) {
    case 1:
      return {size.height - 1 - p.y, p.x};
    case 2:
      return {size.width - 1 - p.x, p.y};
    case 3:
      return {p.y, size.width - 1 - p.x};
    default:
      return p;
  }
}

// The position of a pixel's byte in the disparity output, and of its bit in the occlusion output.
size_t TiledIndex(size_t x, size_t y, size_t width) {
  const size_t tile = y / kTileSide * (width / kTileSide) + x / kTileSide;
  return (tile * kTileSide + y % kTileSide) * kTileSide + x % kTileSide;
}

}  // namespace

void AlignPair(const MatcherJob& job) {
  switch (job.rotation) {
    case 1:
      return SlideUp(job.aux.UpsideDown(), job.max_disparity);
    case 2:
      MirrorInPlace(job.main);
      MirrorInPlace(job.aux);
      return SlideLeft(job.aux, job.max_disparity);
    case 3:
      return SlideUp(job.aux, -int64_t{job.min_disparity});
    default:
      return SlideLeft(job.aux, -int64_t{job.min_disparity});
  }
}

void UnpackTiles(const DfsOutput& tiles, Size image_size, int rotation, Plane8 disparity,
                 Plane8 validity) {
  const Size size = disparity.size();
  const Size view = IsQuarterTurn(rotation) ? size.Transposed() : size;
  const float x_scale = static_cast<float>(image_size.width) / view.width;
  const float y_scale = static_cast<float>(image_size.height) / view.height;
  for (int y : disparity.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      const Point p = ToHardwareView({x, y}, size, rotation);
      const size_t index = TiledIndex(p.x * x_scale, p.y * y_scale, image_size.width);
      disparity.At(x, y) = tiles.disparity[index];
      validity.At(x, y) = (tiles.occlusion[index / 8] >> index % 8) & 1 ? kValid : kInvalid;
    }
  }
}

}  // namespace lumiset
