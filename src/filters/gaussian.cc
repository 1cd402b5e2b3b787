/*
 * Blurs strips of rows in two passes: weighted sums along each row are kept unrounded as 16-bit
 * values in a small ring of rows, and the column pass turns these into bytes. Each public function
 * hands its tap count and its row function to one driver; the two must match, as the count sets
 * the height of the ring.
 */
#include "filters/gaussian.h"

#include "filters/separable.h"

namespace lumiset {
namespace {

using Kernel3 = SeparableKernel<1, 2, 1>;
using Kernel5 = SeparableKernel<1, 4, 6, 4, 1>;

// The taps of 2 7 14 18 14 7 2 times four: one scale for the row pass and the rounding.
struct Kernel7 : SeparableKernel<8, 28, 56, 72, 56, 28, 8> {
  // At column 1 the two outermost left taps fall outside the row, so pixel 1 weighs 72 + 8 + 28 =
  // 108, where repeating the edge would give that 36 to pixel 0.
  static constexpr bool kCentreBeyondEnds = true;
};

using RowPassFunction = void (*)(const uint8_t* in, uint16_t* out, int width);
using ColumnPassFunction = void (*)(const uint16_t* const* rows, uint8_t* out, int width);

template <typename Kernel, RowPassFunction kRowPass, ColumnPassFunction kColumnPass>
void Gaussian_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  SeparableBlurRows<Kernel::kRadius>(src, dst, ring, rows, kRowPass, kColumnPass);
}

void Gaussian5x5_RowPass(const uint8_t* in, uint16_t* out, int width) {
  SeparableRowPass<Kernel5, 1>(in, out, width);
}

// The taps sum to 256, so a row sum is at most 256 * 255 = 65280 and just fits in 16 bits.
void Gaussian7x7_RowPass(const uint8_t* in, uint16_t* out, int width) {
  SeparableRowPass<Kernel7, 1>(in, out, width);
}

void Gaussian7x7_ColumnPass(const uint16_t* const* rows, uint8_t* out, int width) {
  SeparableColumnPass<Kernel7>(rows, out, width);
}

void Gaussian3x3_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel3, SeparableRowPass<Kernel3, 1>, SeparableColumnPass<Kernel3>>(src, dst, ring,
                                                                                     rows);
}

void Gaussian5x5_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel5, Gaussian5x5_RowPass, SeparableColumnPass<Kernel5>>(src, dst, ring, rows);
}

void Gaussian7x7_Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  Gaussian_Rows<Kernel7, Gaussian7x7_RowPass, Gaussian7x7_ColumnPass>(src, dst, ring, rows);
}

using GaussianRows = void (*)(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows);

Status Gaussian(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int taps,
                GaussianRows blur_rows) {
  // The callback gets whole planes and a range of rows, not crops, so that a strip can read source
  // rows beyond its own ends.
  return ForEachStripWithScratch<uint16_t>(
      pool, StripsFor(pool, bands, src.height), {src.width, taps},
      [&](RowRange rows, Plane<uint16_t> ring) { blur_rows(src, dst, ring, rows); });
}

}  // namespace

Status Gaussian3x3_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 3, Gaussian3x3_Rows);
}

Status Gaussian5x5_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 5, Gaussian5x5_Rows);
}

Status Gaussian7x7_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Gaussian(pool, bands, src, dst, 7, Gaussian7x7_Rows);
}

}  // namespace lumiset
