/*
 * Doubles planes one destination row at a time. Upscale2x checks the sizes and splits the rows
 * into strips, EnlargeRows walks a strip, and Upscale2xRow calls BilinearRow or LinearRow and then
 * repeats an odd last column. The single-row functions enter at Upscale2xRow and so skip the size
 * check. Each row is computed from the source alone, so rows can be made in any order.
 */
#include "filters/upscale.h"

#include "filters/byte_pairs.h"

namespace lumiset {
namespace {

// Row y of the destination: a row y < 2 * src.height is filled by `enlarge_row(src, y, out)` in
// its first 2 * src.width elements; the rows and the column beyond repeat the ones before them.
template <typename T, typename EnlargeRow>
void Upscale2xRow(Plane<const T> src, int y, T* out, int width, EnlargeRow enlarge_row) {
  // A source of 5x3 can fill 11x7: row 6 is then computed again as row 5, and element 10 copies
  // element 9.
  enlarge_row(src, std::min(y, 2 * src.height - 1), out);
  if (width % 2 != 0) out[width - 1] = out[width - 2];
}

template <typename T, typename EnlargeRow>
void EnlargeRows(Plane<const T> src, Plane<T> dst, RowRange rows, EnlargeRow enlarge_row) {
  for (int y : rows) Upscale2xRow(src, y, dst.Row(y), dst.width, enlarge_row);
}

template <typename T, typename Rows>
Status Upscale2x(ParallelEngine* pool, int bands, Plane<const T> src, Plane<T> dst,
                 Rows enlarge_rows) {
  if (src.Empty() || dst.size().Halved() != src.size()) return Status::kInvalidArgument;
  return ForEachStrip(pool, bands, dst.size(),
                      [&](RowRange rows) { enlarge_rows(src, dst, rows); });
}

// Three times `near` plus `far`, by additions alone. After both passes a sum is at most 16 * 255 +
// 8 = 4088, well within 16 bits.
template <typename V>
V ThreeAndOne(V near, V far) {
  return hn::Add(hn::Add(near, near), hn::Add(near, far));
}

// The nearer source row weighs 3 and the other 1: row 4 takes source row 2 with row 1 above it,
// row 5 takes row 2 with row 3 below.
void BilinearRow(ConstPlane8 src, int y, uint8_t* out) {
  const uint8_t* near = src.Row(y / 2);
  const uint8_t* far = src.ClampedRow(y / 2 + (y % 2 == 0 ? -1 : 1));
  const int last = src.width - 1;
  out[0] = RoundShift(3 * near[0] + far[0], 2);
  // Each x fills the two elements between source columns x and x + 1, so the count stops one short
  // of the width. With 100 and 200 in both rows, the columns are 402 and 802, and the pair comes
  // to 2008 >> 4 = 125 and 2808 >> 4 = 175.
  ForEachVector<uint16_t>(last, [=](auto d, int x) {
    const hn::Rebind<uint8_t, decltype(d)> bytes;
    // The 2 comes out of the second mix as the 8 that rounds it.
    const auto column = [&](int i) {
      return hn::Add(ThreeAndOne(hn::PromoteTo(d, hn::LoadU(bytes, near + i)),
                                 hn::PromoteTo(d, hn::LoadU(bytes, far + i))),
                     hn::Set(d, 2));
    };
    const auto left = column(x);
    const auto right = column(x + 1);
    StoreBytePairs(d, hn::ShiftRight<4>(ThreeAndOne(left, right)),
                   hn::ShiftRight<4>(ThreeAndOne(right, left)), out + 2 * x + 1);
  });
  // At either end the missing column repeats the edge one, so only the vertical weights remain.
  out[2 * last + 1] = RoundShift(3 * near[last] + far[last], 2);
}

// On an even row the two source rows are the same one.
template <typename T>
void LinearRow(Plane<const T> src, int y, T* row) {
  constexpr int kBytes = sizeof(T);
  const uint8_t* __restrict upper = AsBytes(src).Row(y / 2);
  const uint8_t* __restrict lower = AsBytes(src).ClampedRow((y + 1) / 2);
  uint8_t* __restrict out = reinterpret_cast<uint8_t*>(row);
  // Sums stay unrounded until the shift, so each output is rounded once. With 10, 20 above 30, 60,
  // `here` is 40 and `there` 80, giving 20 and 30. On an even row `here` is twice the sample,
  // which comes back exactly.
  const auto expand = [=](int x, int next) {
    for (int c = 0; c < kBytes; ++c) {
      const int here = upper[kBytes * x + c] + lower[kBytes * x + c];
      const int there = upper[kBytes * next + c] + lower[kBytes * next + c];
      out[2 * kBytes * x + c] = RoundShift(here, 1);
      out[2 * kBytes * x + kBytes + c] = RoundShift(here + there, 2);
    }
  };
  const int last = src.width - 1;
  for (int x = 0; x < last; ++x) expand(x, x + 1);
  // The last column has no next one, so it serves as its own neighbour and fills both elements.
  expand(last, last);
}

void Upscale2xBilinear_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  EnlargeRows(src, dst, rows, BilinearRow);
}

void Upscale2xLinear_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  EnlargeRows(src, dst, rows, LinearRow<uint8_t>);
}

void Upscale2xLinearUV_Rows(ConstChromaPlane src, ChromaPlane dst, RowRange rows) {
  EnlargeRows(src, dst, rows, LinearRow<ChromaPair>);
}

}  // namespace

// `out` needs room for 2 * src.width elements whatever `width` says, since the row is filled to
// there before the odd column is added.
void Upscale2xBilinear_Row(ConstPlane8 src, int y, uint8_t* out, int width) {
  Upscale2xRow(src, y, out, width, BilinearRow);
}

void Upscale2xLinear_Row(ConstPlane8 src, int y, uint8_t* out, int width) {
  Upscale2xRow(src, y, out, width, LinearRow<uint8_t>);
}

void Upscale2xLinearUV_Row(ConstChromaPlane src, int y, ChromaPair* out, int width) {
  Upscale2xRow(src, y, out, width, LinearRow<ChromaPair>);
}

Status Upscale2xBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Upscale2x(pool, bands, src, dst, Upscale2xBilinear_Rows);
}

Status Upscale2xLinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Upscale2x(pool, bands, src, dst, Upscale2xLinear_Rows);
}

Status Upscale2xLinearUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                  ChromaPlane dst) {
  return Upscale2x(pool, bands, src, dst, Upscale2xLinearUV_Rows);
}

}  // namespace lumiset
