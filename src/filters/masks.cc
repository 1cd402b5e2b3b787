/*
 * Builds byte masks and merges planes by running a per-vector formula over rows. The public
 * functions pass their formula to CombinePlanes, which splits the rows into strips and hands each
 * to CombinePlanes_Rows; BinarizeNonZero does the splitting itself. Strips share no written rows,
 * so they may run in any order.
 */
#include "filters/masks.h"

#include "base/simd.h"

namespace lumiset {
namespace {

// dst = combine(d, a, b) on vectors, which unlike a plain loop stay vectors when dst is an input.
template <typename Combine>
void CombinePlanes_Rows(ConstPlane8 a, ConstPlane8 b, Plane8 dst, Combine combine, RowRange rows) {
  for (int y : rows) {
    ForEachVector<uint8_t>(
        a.width, [combine, in_a = a.Row(y), in_b = b.Row(y), out = dst.Row(y)](auto d, int x) {
          hn::StoreU(combine(d, hn::LoadU(d, in_a + x), hn::LoadU(d, in_b + x)), d, out + x);
        });
  }
}

// The size of `a` alone sets the strips and the row length, so `b` and `dst` must be at least as
// large.
template <typename Combine>
Status CombinePlanes(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 dst,
                     Combine combine) {
  return ForEachStrip(pool, bands, a.size(),
                      [&](RowRange rows) { CombinePlanes_Rows(a, b, dst, combine, rows); });
}

template <typename D>
hn::Vec<D> MaskOfGreater(D d, hn::Vec<D> a, hn::Vec<D> b) {
  // A true lane becomes all ones, 255 in a byte, and a false one 0. The comparison is strict:
  // equal values give 0.
  return hn::VecFromMask(d, hn::Gt(a, b));
}

void BinarizeNonZero_Rows(Plane8 plane, RowRange rows) {
  CombinePlanes_Rows(
      plane, plane, plane,
      [](auto d, auto value, auto) { return MaskOfGreater(d, value, hn::Zero(d)); }, rows);
}

}  // namespace

Status BinarizeNonZero(ParallelEngine* pool, int bands, Plane8 plane) {
  return ForEachStrip(pool, bands, plane.size(),
                      [&](RowRange rows) { BinarizeNonZero_Rows(plane, rows); });
}

Status ThresholdBelow(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int threshold) {
  // The helper wants two inputs, so `src` is passed twice and its second copy ignored.
  return CombinePlanes(pool, bands, src, src, dst,
                       [limit = ClampToByte(threshold)](auto d, auto value, auto) {
                         return MaskOfGreater(d, hn::Set(d, limit), value);
                       });
}

Status ThresholdAbove(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, int threshold) {
  return CombinePlanes(pool, bands, src, src, dst,
                       [limit = ClampToByte(threshold)](auto d, auto value, auto) {
                         return MaskOfGreater(d, value, hn::Set(d, limit));
                       });
}

Status AbsDiffMask(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 dst,
                   int threshold) {
  return CombinePlanes(pool, bands, a, b, dst,
                       [limit = ClampToByte(threshold)](auto d, auto p, auto q) {
                         // Bytes are unsigned, so the lesser is taken from the greater: 10 and 250
                         // give 240, where 10 - 250 would wrap to 16.
                         const auto distance = hn::Sub(hn::Max(p, q), hn::Min(p, q));
                         return MaskOfGreater(d, distance, hn::Set(d, limit));
                       });
}

Status MaskAnd(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 dst) {
  return CombinePlanes(pool, bands, a, b, dst, [](auto d, auto p, auto q) {
    // The lesser is 0 exactly when either input is. A bitwise and would not do for bytes other
    // than 0 and 255: 1 & 2 is 0.
    return MaskOfGreater(d, hn::Min(p, q), hn::Zero(d));
  });
}

Status MaxInPlace(ParallelEngine* pool, int bands, Plane8 a, ConstPlane8 b) {
  // `a` is both input and output, which works because each vector is loaded before its place is
  // stored to.
  return CombinePlanes(pool, bands, a, b, a, [](auto, auto p, auto q) { return hn::Max(p, q); });
}

}  // namespace lumiset
