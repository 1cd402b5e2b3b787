/*
 * Builds the tracker's levels, each from the one before: the interior is computed first, then the
 * border is filled from it, and derivatives follow if asked for. PyrLK_BuildPyramid drives this
 * until the level limit or the window size ends it. Rows are shared out in bands, and each band
 * writes only its own output rows.
 */
#include "selfrect/tracking/pyramid.h"

#include "base/saturate.h"
#include "parallel/bands.h"
#include "selfrect/gradient.h"
#include "selfrect/tracking/window.h"

namespace lumiset {
namespace {

constexpr int kBands = 4;
constexpr int kBlurRadius = 2;

// The weights add up to 16, so two passes multiply by 256. The largest result, 255 · 256 = 65280,
// still fits 16 bits, even with the 128 added for rounding.
constexpr uint16_t Binomial5(int a, int b, int c, int d, int e) {
  return static_cast<uint16_t>(a + e + 4 * (b + d) + 6 * c);
}

void PyrDown_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  const int width = src.width;
  const int half_width = dst.width;
  std::vector<uint16_t> storage(width + 2 * kBlurRadius);
  // Shifted so that indices from -2 to width + 1 are valid. The last output pixel reads that far
  // when the width is odd: at width 5, x = 2 reads up to sums[6].
  uint16_t* __restrict sums = storage.data() + kBlurRadius;
  for (int y : rows) {
    // Mirrors the row index itself, so the blur does not depend on a border around `src`.
    const auto row = [&](int offset) { return src.Row(MirrorIndex(2 * y + offset, src.height)); };
    const uint8_t *a = row(-2), *b = row(-1), *c = row(0), *d = row(1), *e = row(2);
    for (int x = 0; x < width; ++x) sums[x] = Binomial5(a[x], b[x], c[x], d[x], e[x]);
    for (int x : {-2, -1, width, width + 1}) sums[x] = sums[MirrorIndex(x, width)];

    uint8_t* __restrict out = dst.Row(y);
    for (int x = 0; x < half_width; ++x) {
      const uint16_t* at = sums + 2 * x;
      out[x] = static_cast<uint16_t>(Binomial5(at[-2], at[-1], at[0], at[1], at[2]) + 128) >> 8;
    }
  }
}

Size HalvedUp(Size size) { return {CeilDiv(size.width, 2), CeilDiv(size.height, 2)}; }

Status MakeBase(MemContext context, ConstPlane8 image, const PyramidOptions& options,
                TrackerLevel& level) {
  const Size border = WindowBorder(options.window);
  level.image = image;
  // The level then refers to the caller's pixels, which must outlive the pyramid. Both directions
  // have to suffice, otherwise the image is copied.
  if (options.image_margin.width >= border.width && options.image_margin.height >= border.height) {
    return Status::kOk;
  }
  RETURN_IF_ERROR(
      CopyWithBorder(context, image, border, options.image_border, level.image_storage));
  level.image = level.image_storage;
  return Status::kOk;
}

Status MakeHalved(ParallelEngine* pool, MemContext context, ConstPlane8 finer,
                  const PyramidOptions& options, TrackerLevel& level) {
  PaddedPlane<uint8_t>& storage = level.image_storage;
  RETURN_IF_ERROR(storage.Allocate(context, HalvedUp(finer.size()), WindowBorder(options.window)));
  level.image = storage;
  RETURN_IF_ERROR(PyrDown_Parallel(pool, finer, storage));
  // Has to come after the blur, since the border is made from the finished interior.
  return FillBorder(storage, options.image_border);
}

}  // namespace

Status PyrDown_Parallel(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  return ForEachBand(pool, kBands, dst.height,
                     [&](RowRange rows) { PyrDown_Rows(src, dst, rows); });
}

Status ScharrDeriv(ParallelEngine* pool, ConstPlane8 src, Plane<int16_t> dx, Plane<int16_t> dy) {
  return ForEachBand(pool, kBands, src.height, [&](RowRange rows) {
    for (int y : rows) GradientRow<3, 10>(src, y, dx.Row(y), dy.Row(y));
  });
}

Status LevelDerivatives::Compute(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                                 Size window, BorderFill border) {
  RETURN_IF_ERROR(dx.Allocate(context, image.size(), WindowBorder(window)));
  RETURN_IF_ERROR(dy.Allocate(context, image.size(), WindowBorder(window)));
  RETURN_IF_ERROR(ScharrDeriv(pool, image, dx, dy));
  // With a border of zeros, the part of a window beyond the edge adds nothing to the sums that the
  // tracker forms with the derivatives.
  RETURN_IF_ERROR(FillBorder(dx, border));
  return FillBorder(dy, border);
}

// Level 0 is built however small the image is. With a window of 21 and a limit of 3, an 80 by 60
// image gets a 40 by 30 level and stops there, as 20 by 15 would not exceed the window. A failure
// leaves the levels finished so far in `pyramid`.
Status PyrLK_BuildPyramid(ParallelEngine* pool, MemContext context, ConstPlane8 image,
                          const PyramidOptions& options, TrackerPyramid& pyramid) {
  if (image.Empty() || options.window.Empty()) return Status::kInvalidArgument;
  pyramid.clear();
  while (true) {
    TrackerLevel level;
    RETURN_IF_ERROR(pyramid.empty()
                        ? MakeBase(context, image, options, level)
                        : MakeHalved(pool, context, pyramid.back().image, options, level));
    if (options.with_derivatives) {
      RETURN_IF_ERROR(level.derivatives.emplace().Compute(
          pool, context, level.image, options.window, options.derivative_border));
    }
    const Size next = HalvedUp(level.image.size());
    // `image` may point into `image_storage`, so moving the level must leave the pixels at their
    // address.
    RETURN_IF_ERROR(CatchExceptions([&] { pyramid.push_back(std::move(level)); }));
    if (std::ssize(pyramid) > options.max_level || next.width <= options.window.width ||
        next.height <= options.window.height) {
      return Status::kOk;
    }
  }
}

}  // namespace lumiset
