/*
 * Resizes planes by mixing the two nearest source columns and then the two nearest source rows.
 * BuildTable works out an index and a weight for each destination column and row; Resize checks
 * that table against the planes and hands strips of rows to ResizeBilinear_Rows, which keeps the
 * last two source rows it has resized across in scratch. FixedPoint and FloatingPoint supply the
 * arithmetic, so that bytes, chroma pairs and floats share the same loops.
 */
#include "filters/resize.h"

#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

// Bytes: each pass adds seven fraction bits, and all are dropped at the end.
struct FixedPoint {
  using Sample = uint8_t;
  using Weight = int32_t;
  using Cell = uint16_t;
  static constexpr int kBits = 7;
  static constexpr int kOne = 1 << kBits;

  // A fraction close to 1 rounds up to 128, which takes the next sample alone: 0.997 gives 128.
  static Weight WeightOf(float fraction) { return static_cast<Weight>(fraction * kOne + 0.5f); }
  // The result lies between a * 128 and b * 128, so it is at most 255 * 128 = 32640 and fits the
  // 16-bit cell.
  static Cell Across(Sample a, Sample b, Weight weight) { return a * kOne + (b - a) * weight; }
  static Sample Down(Cell a, Cell b, Weight weight) {
    // Cells go no higher than 32640, so their difference fits a signed 16-bit value, as does a
    // weight of up to 128. The product then needs 32 bits.
    return RoundShift(a * kOne + static_cast<int16_t>(b - a) * static_cast<int16_t>(weight),
                      2 * kBits);
  }
};

struct FloatingPoint {
  using Sample = float;
  using Weight = float;
  using Cell = float;

  static float WeightOf(float fraction) { return fraction; }
  static float Across(float a, float b, float weight) { return a + weight * (b - a); }
  static float Down(float a, float b, float weight) { return Across(a, b, weight); }
};

template <typename Math>
using TableFor = ResizeTableOf<typename Math::Weight>;

// Going from 4 to 8, destination 1 is at 0.5 * 1.5 - 0.5 = 0.25, so it gets index 0 and weight 32.
// Destination 0 would be at -0.25 and is held at 0; destination 7, at 3.25, is past the last
// centre and gets index 3 with weight 0. Indices never decrease along the taps, and ResizeAcross
// relies on that.
template <typename Math>
Status BuildTaps(MemContext context, int src_length, int dst_length,
                 Buffer<ResizeTap<typename Math::Weight>>& taps) {
  RETURN_IF_ERROR(taps.Allocate(context, dst_length));
  const float scale = static_cast<float>(src_length) / static_cast<float>(dst_length);
  for (int i = 0; i < dst_length; ++i) {
    const float position = std::max(scale * (static_cast<float>(i) + 0.5f) - 0.5f, 0.0f);
    const int index = Saturate<int>(position);
    if (index < src_length - 1) {
      taps[i] = {index, Math::WeightOf(position - static_cast<float>(index))};
    } else {
      taps[i] = {src_length - 1, 0};
    }
  }
  return Status::kOk;
}

template <typename Math>
Status BuildTable(MemContext context, Size src, Size dst, TableFor<Math>& table) {
  // Emptied first and assigned only once both sets of taps exist, so a failure leaves an empty
  // table, which Resize refuses for planes of different sizes.
  table = {};
  if (src.Empty() || dst.Empty()) return Status::kInvalidArgument;
  TableFor<Math> built = {src};
  RETURN_IF_ERROR(BuildTaps<Math>(context, src.width, dst.width, built.columns));
  RETURN_IF_ERROR(BuildTaps<Math>(context, src.height, dst.height, built.rows));
  table = std::move(built);
  return Status::kOk;
}

template <typename Math, int kChannels>
void ResizeAcross(const typename Math::Sample* __restrict in, const TableFor<Math>& table,
                  typename Math::Cell* __restrict out) {
  // `out` is captured by reference and moves on with each sample, so the second call continues
  // where the first stopped; the two must run in column order.
  const auto mix = [&](const auto* tap, const auto* end, int next) {
    for (; tap != end; ++tap) {
      const auto* left = in + tap->index * kChannels;
      for (int c = 0; c < kChannels; ++c)
        *out++ = Math::Across(left[c], left[c + next], tap->weight);
    }
  };
  // The columns that have reached the source's last have no next one to read.
  const auto* clamped =
      std::partition_point(table.columns.begin(), table.columns.end(),
                           [&](const auto& tap) { return tap.index < table.src.width - 1; });
  mix(table.columns.begin(), clamped, kChannels);
  // With a step of 0 the last column is mixed with itself, which still scales it into a cell.
  mix(clamped, table.columns.end(), 0);
}

// The planes are of samples, kChannels to a pixel.
template <typename Math, int kChannels>
void ResizeBilinear_Rows(Plane<const typename Math::Sample> src, Plane<typename Math::Sample> dst,
                         const TableFor<Math>& table, Plane<typename Math::Cell> scratch,
                         RowRange rows) {
  // Two neighbouring source rows never share a slot, so each is resized across only once.
  int row_in_slot[2] = {-1, -1};
  // The slot is the row's parity, and the exchange both records the new row and tells whether the
  // slot already held it. From 4 rows to 8, destination rows 1 and 2 both use source rows 0 and 1;
  // row 3 needs 1 and 2, so only 2 is resized, over row 0.
  const auto resized_row = [&](int row) {
    const int slot = row % 2;
    if (std::exchange(row_in_slot[slot], row) != row) {
      ResizeAcross<Math, kChannels>(src.Row(row), table, scratch.Row(slot));
    }
    return scratch.Row(slot);
  };
  for (int y : rows) {
    const auto tap = table.rows[y];
    const auto* upper = resized_row(tap.index);
    // At the source's last row the weight is 0 and there is no next row to read.
    const auto* lower = tap.weight > 0 ? resized_row(tap.index + 1) : upper;
    FillRow(dst.Row(y), dst.width,
            [=](int x) { return Math::Down(upper[x], lower[x], tap.weight); });
  }
}

template <typename Math, typename Pixel>
Status Resize(ParallelEngine* pool, int bands, Plane<const Pixel> src, Plane<Pixel> dst,
              const TableFor<Math>& table) {
  using Sample = typename Math::Sample;
  using Cell = typename Math::Cell;
  constexpr int kChannels = sizeof(Pixel) / sizeof(Sample);  // NOLINT(bugprone-sizeof-expression)
  // This comes before the table is looked at, so ResizeOnce can pass an empty one for planes of
  // equal size.
  if (src.size() == dst.size()) {
    return ForEachStrip(pool, bands, dst.size(),
                        [&](RowRange rows) { CopyPlane(src.CropRows(rows), dst.CropRows(rows)); });
  }
  const Size table_dst = {static_cast<int>(table.columns.size()),
                          static_cast<int>(table.rows.size())};
  // The taps are used as indices without further checks, so a table for other sizes would read
  // outside the source or overrun the scratch rows.
  if (dst.Empty() || table.src != src.size() || table_dst != dst.size()) {
    return Status::kInvalidArgument;
  }
  const auto resize_rows = [&](RowRange rows, Plane<Cell> scratch) {
    ResizeBilinear_Rows<Math, kChannels>(PlaneCast<const Sample>(src), PlaneCast<Sample>(dst),
                                         table, scratch, rows);
  };
  // Each strip has two scratch rows of its own, because the slots are overwritten as the strip
  // moves down.
  return ForEachStripWithScratch<Cell>(pool, StripsFor(pool, bands, dst.height),
                                       {dst.width * kChannels, 2}, resize_rows);
}

template <typename Pixel>
Status ResizeOnce(ParallelEngine* pool, int bands, Plane<const Pixel> src, Plane<Pixel> dst) {
  ResizeTable table;
  if (src.size() != dst.size()) {
    RETURN_IF_ERROR(ResizeTable_Build(kProcessHeap, src.size(), dst.size(), table));
  }
  return Resize<FixedPoint>(pool, bands, src, dst, table);
}

}  // namespace

Status ResizeTable_Build(MemContext context, Size src, Size dst, ResizeTable& table) {
  return BuildTable<FixedPoint>(context, src, dst, table);
}

Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                               const ResizeTable& table) {
  return Resize<FixedPoint>(pool, bands, src, dst, table);
}

Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst, const ResizeTable& table) {
  return Resize<FixedPoint>(pool, bands, src, dst, table);
}

Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return ResizeOnce(pool, bands, src, dst);
}

Status ResizeBilinear_Parallel(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst) {
  return ResizeOnce(pool, bands, src, dst);
}

Status ResizeTableF32_Build(MemContext context, Size src, Size dst, ResizeTableF32& table) {
  return BuildTable<FloatingPoint>(context, src, dst, table);
}

Status ResizeF32_Parallel(ParallelEngine* pool, int bands, Plane<const float> src, Plane<float> dst,
                          const ResizeTableF32& table) {
  return Resize<FloatingPoint>(pool, bands, src, dst, table);
}

}  // namespace lumiset
