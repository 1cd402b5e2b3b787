/*
 * Mixes two planes byte by byte under a plane of weights, with two neighbouring bytes to each
 * 16-bit lane. Both entry points divide the output's rows into strips and hand each row to the
 * same vector kernel, which parts the bytes of a pair, blends them and packs them again. An output
 * row depends only on its own row of the two images, so strips do not need each other's results.
 */
#include "filters/blend.h"

#include "filters/byte_pairs.h"

namespace lumiset {
namespace {

// BlendBytes, in 16-bit lanes.
template <typename D, typename V = hn::Vec<D>>
V BlendLanes(D d, V a, V b, V weight) {
  // At most 255 * 255 + 128 = 65153, so neither the sum nor the rounding term overflows an
  // unsigned lane.
  const V sum = hn::Add(hn::Mul(a, hn::Sub(hn::Set(d, 255), weight)), hn::Mul(b, weight));
  return hn::ShiftRight<8>(hn::Add(sum, hn::Set(d, 128)));
}

// With kSharedWeight the second byte of each pair goes by the weight of the first.
template <bool kSharedWeight>
void BlendPairs(const uint8_t* a, const uint8_t* b, const uint8_t* weights, uint8_t* out,
                int pairs) {
  ForEachVector<uint16_t>(pairs, [=](auto d, int i) {
    const auto p = LoadBytePairs(d, a + 2 * i);
    const auto q = LoadBytePairs(d, b + 2 * i);
    const auto w = LoadBytePairs(d, weights + 2 * i);
    StoreBytePairs(d, BlendLanes(d, p.first, q.first, w.first),
                   BlendLanes(d, p.second, q.second, kSharedWeight ? w.first : w.second),
                   out + 2 * i);
  });
}

void BlendByMask_Rows(ConstPlane8 a, ConstPlane8 b, Plane8 out, ConstPlane8 weights,
                      RowRange rows) {
  for (int y : rows) {
    BlendPairs<false>(a.Row(y), b.Row(y), weights.Row(y), out.Row(y), out.width / 2);
    // An odd width leaves one byte without a partner. At width 5 the pairs cover columns 0 to 3,
    // and column 4 is blended here.
    if (out.width % 2 == 0) continue;
    const int x = out.width - 1;
    out.At(x, y) = BlendBytes(a.At(x, y), b.At(x, y), weights.At(x, y));
  }
}

}  // namespace

Status BlendByMask(ParallelEngine* pool, int bands, ConstPlane8 a, ConstPlane8 b, Plane8 out,
                   ConstPlane8 weights) {
  return ForEachStrip(pool, bands, out.size(),
                      [&](RowRange rows) { BlendByMask_Rows(a, b, out, weights, rows); });
}

Status BlendChromaByMask(ParallelEngine* pool, int bands, ConstChromaPlane a, ConstChromaPlane b,
                         ChromaPlane out, ConstPlane8 weights) {
  return ForEachStrip(pool, bands, out.size(), [&](RowRange rows) {
    for (int y : rows) {
      // Chroma pair i takes its weight from luma column 2 * i. The weight at 2 * i + 1 is loaded
      // with it but ignored, so the row must be readable for twice the chroma width.
      BlendPairs<true>(AsBytes(a).Row(y), AsBytes(b).Row(y), weights.Row(2 * y),
                       AsBytes(out).Row(y), out.width);
    }
  });
}

}  // namespace lumiset
