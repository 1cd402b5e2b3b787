/*
 * Shrinks planes by 2 or 4 in each direction, making every output element from one square block of
 * the source. The entry points choose a factor and a row kernel; the shared driver checks the
 * sizes, splits the destination into strips and gives the kernel the source rows of one block row
 * at a time. Blocks do not overlap, so each destination row can be made without its neighbours.
 */
#include "filters/downscale.h"

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

// Destination rows `rows`, each reduced by `reduce_row(block_rows, out, width)` from its kFactor
// source rows.
template <int kFactor, typename T, typename ReduceRow>
void ReduceRows(Plane<const T> src, Plane<T> dst, RowRange rows, ReduceRow reduce_row) {
  for (int y : rows) {
    // The crop renumbers the rows, so kernels count from 0 within the block. With a factor of 4,
    // destination row 3 is made from source rows 12 to 15.
    reduce_row(src.CropRows({kFactor * y, kFactor * (y + 1)}), dst.Row(y), dst.width);
  }
}

template <int kFactor, typename T, typename Rows>
Status Downscale(ParallelEngine* pool, int bands, Plane<const T> src, Plane<T> dst,
                 Rows reduce_rows) {
  // The division rounds down, so only whole blocks count: a source 5 wide allows 2 columns at a
  // factor of 2, and its last column is not read. A smaller destination is accepted and covers
  // just the top left of the source.
  if (src.width / kFactor < dst.width || src.height / kFactor < dst.height) {
    return Status::kInvalidArgument;
  }
  return ForEachStrip(pool, bands, dst.size(), [&](RowRange rows) { reduce_rows(src, dst, rows); });
}

template <typename T>
T MeanOfFour(T a, T b, T c, T d) {
  // The operands are promoted to int, so four samples of 8 or 16 bits cannot overflow before the
  // shift.
  return static_cast<T>(RoundShift(a + b + c + d, 2));
}

template <typename T>
void MeanRow2x2(Plane<const T> block_rows, T* out, int width) {
  FillRow(out, width, [upper = block_rows.Row(0), lower = block_rows.Row(1)](int x) {
    return MeanOfFour(upper[2 * x], upper[2 * x + 1], lower[2 * x], lower[2 * x + 1]);
  });
}

// The mean of the central 2x2 pairs of each block, which with a factor of 2 are all of them. Kept
// out of line: inlined into the row driver, it loses what `__restrict` tells the compiler, whose
// loop then stores its bytes one at a time.
template <int kFactor>
[[gnu::noinline]] void CentreRowOfPairs(ConstChromaPlane block_rows, ChromaPair* __restrict out,
                                        int width) {
  // The inset is 0 for a factor of 2 and 1 for 4. In the second block of a 4x row, i is 4 and the
  // pairs read are those in columns 5 and 6 of block rows 1 and 2; the outer twelve are skipped.
  constexpr int kInset = kFactor / 2 - 1;
  const ChromaPair* upper = block_rows.Row(kInset) + kInset;
  const ChromaPair* lower = block_rows.Row(kInset + 1) + kInset;
  for (int x = 0; x < width; ++x) {
    const int i = kFactor * x;
    // The two halves of a pair are separate channels and are averaged apart.
    out[x].first =
        MeanOfFour(upper[i].first, upper[i + 1].first, lower[i].first, lower[i + 1].first);
    out[x].second =
        MeanOfFour(upper[i].second, upper[i + 1].second, lower[i].second, lower[i + 1].second);
  }
}

void MeanRow4x4(ConstPlane8 block_rows, uint8_t* out, int width) {
  FillRow(out, width, [=](int x) {
    // Sixteen bytes add up to 4080 at most, which fits easily.
    uint16_t sum = 0;
    for (int y = 0; y < 4; ++y) {
      for (int i = 0; i < 4; ++i) sum += block_rows.Row(y)[4 * x + i];
    }
    // A tie rounds up only from an odd quotient.
    return static_cast<uint16_t>(sum + 7 + ((sum >> 4) & 1)) >> 4;
  });
}

void Downscale2xMean_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  ReduceRows<2>(src, dst, rows, MeanRow2x2<uint8_t>);
}

void Downscale2xMeanUV_Rows(ConstChromaPlane src, ChromaPlane dst, RowRange rows) {
  ReduceRows<2>(src, dst, rows, CentreRowOfPairs<2>);
}

void Downscale2xMeanS16_Rows(Plane<const int16_t> src, Plane<int16_t> dst, RowRange rows) {
  ReduceRows<2>(src, dst, rows, MeanRow2x2<int16_t>);
}

void Downscale4xMean_Rows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  ReduceRows<4>(src, dst, rows, MeanRow4x4);
}

// Costs no more per output pair than halving does, since four source pairs are read either way.
void Downscale4xCentreUV_Rows(ConstChromaPlane src, ChromaPlane dst, RowRange rows) {
  ReduceRows<4>(src, dst, rows, CentreRowOfPairs<4>);
}

}  // namespace

Status Downscale2xMean_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Downscale<2>(pool, bands, src, dst, Downscale2xMean_Rows);
}

Status Downscale2xMeanUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                  ChromaPlane dst) {
  return Downscale<2>(pool, bands, src, dst, Downscale2xMeanUV_Rows);
}

Status Downscale2xMeanS16_Parallel(ParallelEngine* pool, int bands, Plane<const int16_t> src,
                                   Plane<int16_t> dst) {
  return Downscale<2>(pool, bands, src, dst, Downscale2xMeanS16_Rows);
}

Status Downscale4xMean_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Downscale<4>(pool, bands, src, dst, Downscale4xMean_Rows);
}

Status Downscale4xCentreUV_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                    ChromaPlane dst) {
  return Downscale<4>(pool, bands, src, dst, Downscale4xCentreUV_Rows);
}

}  // namespace lumiset
