/*
 * Warps an image by mapping destination positions back into the source. The four corners decide
 * the path: if they all move by the same whole pixels, the overlap is copied, otherwise rows of
 * square blocks are spread over the pool's bands. The block side follows from the image size
 * alone, and the work size is derived from the same block count. The bounds and margin helpers
 * reuse the corner mapping to tell how far a warp reaches outside its source.
 */
#include "selfrect/warp/homography_warp.h"

#include <cmath>

#include "base/saturate.h"
#include "imagelib/image.h"
#include "parallel/bands.h"
#include "selfrect/warp/block_rasteriser.h"

namespace lumiset {
namespace {

constexpr int kTemporaryWorkers = 2;
constexpr int kMaxBlockBits = 10;
constexpr int kMinSideForBlocks = 20;
constexpr int kMaxBlocksAlongSide = 22;
constexpr int kSpareMargin = 2;
constexpr int kFarAway = 1 << 29;  // differences of such coordinates do not overflow

// Picks the smallest side, from 2 pixels up, that is more than 1/22 of the longer side. For 1920 x
// 1080, 22 * 64 = 1408 is too small and 22 * 128 = 2816 is enough, so the result is 7. Below 20
// pixels one block covers the whole image.
int BlockBits(Size size) {
  const int longer = std::max(size.width, size.height);
  if (longer < kMinSideForBlocks) return kMaxBlockBits;
  int bits = 1;
  while (bits < kMaxBlockBits && longer >= kMaxBlocksAlongSide << bits) ++bits;
  return bits;
}

// A last, partial row counts as well: 1080 rows in blocks of 128 make 9.
int BlockRows(Size size) { return CeilDiv(size.height, 1 << BlockBits(size)); }

// All zeros for a singular matrix, which leaves every pixel in its place.
Homography ToSource(const Homography& h) { return Inverse(h, 0).value_or(Homography{}); }

// The source pixels nearest to the corners of a destination.
struct SourceCorners {
  SourceCorners(const Homography& to_source, Size size) {
    const auto round = [](double value) {
      return std::clamp(Saturate<int>(std::round(value)), -kFarAway, kFarAway);
    };
    const auto source = [&](int x, int y) {
      const Position at = SourceOf(to_source, {x, y});
      return Point{round(at.x), round(at.y)};
    };
    // The corners are taken at the exclusive right and bottom edges, so the identity gives exactly
    // the image's rectangle.
    top_left = source(0, 0);
    top_right = source(size.width, 0);
    bottom_left = source(0, size.height);
    bottom_right = source(size.width, size.height);
  }

  bool AreTranslationOf(Size size) const {
    const Rect rect = Rect::At(top_left, size);
    return top_right == Point{rect.right, rect.top} &&
           bottom_left == Point{rect.left, rect.bottom} &&
           bottom_right == Point{rect.right, rect.bottom};
  }

  Point top_left, top_right, bottom_left, bottom_right;
};

// Equal sizes also matter later: the job's block bits come from the source, the number of block
// rows from the destination.
bool CanWarp(const ImageDescriptor& src, const ImageDescriptor& dst, WarpMode mode) {
  const bool offered = src.format == TD_COLOR_FMT_GRAY || src.format == TD_COLOR_FMT_NV12 ||
                       src.format == TD_COLOR_FMT_NV21 ||
                       (src.format == TD_COLOR_FMT_32BIT && mode == WarpMode::kNearest);
  return offered && src.format == dst.format && SizeOf(src) == SizeOf(dst) && IsWellFormed(src) &&
         IsWellFormed(dst) && src.plane[0] != dst.plane[0];
}

// `shift` is the source position of destination pixel (0, 0). With (5, -3) on 100 x 80, columns 5
// to 99 and rows 0 to 76 of the source land at (0, 3). Margins are not read here, and without an
// overlap the destination stays as it was.
Status CopyTranslated(const ImageDescriptor& src, const ImageDescriptor& dst, Point shift) {
  if (shift == Point{}) return ImageCopy(dst, src);
  const Rect from = Rect::At(shift, SizeOf(src)).Intersect(Rect::Of(SizeOf(src)));
  if (from.Empty()) return Status::kOk;
  return ImageCopyRect(dst, Rect::At({from.left - shift.x, from.top - shift.y}, from.size()), src,
                       from);
}

Status WarpImage_Dispatch(ParallelEngine* pool, const WarpJob& job) {
  const Size size = SizeOf(job.dst);
  const SourceCorners corners(job.to_source, size);
  if (corners.AreTranslationOf(size)) return CopyTranslated(job.src, job.dst, corners.top_left);

  // Declared outside the branch so that a temporary pool outlives the bands that run on it.
  PoolOwner temporary;
  if (!pool) {
    temporary.reset(ParallelEngine_Create(kProcessHeap, kTemporaryWorkers));
    if (!temporary) return Status::kOutOfMemory;
    pool = temporary.get();
  }
  const int block_rows = BlockRows(size);
  // Bands can run side by side because a block row writes no rows but its own.
  return ForEachBand(pool, std::min(block_rows, Bands::kMaxBands), block_rows, [&](RowRange rows) {
    for (int block_row : rows) WarpBlockRow(job, block_row);
  });
}

}  // namespace

Status WarpImage_Parallel(ParallelEngine* pool, const ImageDescriptor& src,
                          const ImageDescriptor& dst, const Homography& h, WarpMode mode,
                          const WarpMargins& margins) {
  if (!CanWarp(src, dst, mode)) return Status::kInvalidArgument;
  return WarpImage_Dispatch(pool, {src, dst, ToSource(h), mode, margins, BlockBits(SizeOf(src))});
}

size_t WarpWorkSize(Size size) {
  constexpr size_t kBytesPerBlockRow = 264;
  return size.Empty() ? 0 : kBytesPerBlockRow * BlockRows(size);
}

Rect WarpBounds(const Homography& h, Size size) {
  const SourceCorners at(ToSource(h), size);
  return {std::min(at.top_left.x, at.bottom_left.x), std::min(at.top_left.y, at.top_right.y),
          std::max(at.top_right.x, at.bottom_right.x),
          std::max(at.bottom_left.y, at.bottom_right.y)};
}

// Bounds from -5 to 1930 across a width of 1920 overhang by 5 and 10, so the margin is 12 if the
// height overhangs less. Bounds equal to the image still give 2; the result is 0 only if they lie
// at least 2 pixels inside on every side.
int WarpBorderMargin(Size size, const Rect& bounds) {
  const int overhang =
      std::max({-bounds.left, -bounds.top, bounds.right - size.width, bounds.bottom - size.height});
  return std::max(overhang + kSpareMargin, 0);
}

}  // namespace lumiset
