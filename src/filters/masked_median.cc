#include "filters/masked_median.h"

#include <algorithm>
#include <array>

#include "filters/blend.h"
#include "filters/row_search.h"
#include "filters/window_median.h"

namespace lumiset {
namespace {

constexpr int kMaxMaskedStrips = 16;

// A mask entry stands for kScale pixels each way; the last one of `columns` may stand for fewer.
// `mix(old, median, weight)` is the new value of a selected pixel.
template <int kScale, typename Mix>
void MaskedMedianRow(ConstPlane8 src, Plane8 dst, ConstPlane8 mask, int radius, RowRange columns,
                     int y, Mix mix) {
  const uint8_t* weights = mask.Row(y / kScale);
  std::array<uint8_t, kMedianRunLength> medians;
  for (int x = columns.first; x < columns.last;) {
    x = kScale * SkipRun(weights, x / kScale, CeilDiv(columns.last, kScale), 0);
    if (x >= columns.last) return;

    // A whole run costs no more than its first pixel, so the last one moves left to stay whole.
    const int end = std::min(x + kMedianRunLength, columns.last);
    const int begin = std::max(end - kMedianRunLength, columns.first);
    WindowMedians(src.Crop({begin - radius, y - radius, end + radius, y + radius + 1}),
                  medians.data());

    const uint8_t* __restrict median = medians.data() + (x - begin);
    const uint8_t* __restrict weight = weights + x / kScale;
    uint8_t* __restrict out = dst.Row(y) + x;
    for (int i = 0; i < end - x; ++i) {
      const uint8_t mixed = mix(out[i], median[i], weight[i / kScale]);
      out[i] = weight[i / kScale] != 0 ? mixed : out[i];
    }
    x = end;
  }
}

// What a strip of a masked median reads and writes, and where.
struct MaskedMedianWork {
  ConstPlane8 src;
  Plane8 dst;
  ConstPlane8 mask;
  int radius;
  RowRange columns;  // of the pixels filtered
  int last_row;      // of those rows
};

template <int kScale, typename Mix>
void MaskedMedian_Rows(const MaskedMedianWork& work, RowRange rows, Mix mix) {
  for (int y : RowRange{std::max(rows.first, work.radius), std::min(rows.last, work.last_row)}) {
    MaskedMedianRow<kScale>(work.src, work.dst, work.mask, work.radius, work.columns, y, mix);
  }
}

constexpr auto kReplace = [](uint8_t, uint8_t median, uint8_t) { return median; };
constexpr auto kBlend = [](uint8_t old, uint8_t median, uint8_t weight) {
  return BlendBytes(old, median, weight);
};

void MaskedMedianFullRes_Rows(const MaskedMedianWork& work, RowRange rows) {
  MaskedMedian_Rows<1>(work, rows, kReplace);
}

// Blended by the mask on a pool, and without one replaced.
void MaskedMedianHalfRes_Rows(const MaskedMedianWork& work, RowRange rows, bool blend) {
  if (blend) {
    MaskedMedian_Rows<2>(work, rows, kBlend);
  } else {
    MaskedMedian_Rows<2>(work, rows, kReplace);
  }
}

template <int kScale, typename Rows>
Status MaskedMedian(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst, ConstPlane8 mask,
                    int radius, Rows filter_rows) {
  if (radius < 0) return Status::kInvalidArgument;
  if (radius > src.width / 2) return Status::kOk;
  // Whole mask entries from the left, and to the right only pixels whose windows lie inside, of
  // entries that the mask has: half an odd size may be rounded down.
  const int first = RoundUp(radius, kScale);
  const MaskedMedianWork work = {
      .src = src,
      .dst = dst,
      .mask = mask,
      .radius = radius,
      .columns = {first, std::min({RoundUp(src.width - first, kScale), src.width - radius,
                                   kScale * mask.width})},
      .last_row = std::min(src.height - radius, kScale * mask.height)};
  return ForEachBand(pool, std::min(bands, kMaxMaskedStrips), src.height,
                     [&](RowRange rows) { filter_rows(work, rows); });
}

}  // namespace

Status MaskedMedianFullRes_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                                    ConstPlane8 mask, int radius) {
  return MaskedMedian<1>(pool, bands, src, dst, mask, radius, MaskedMedianFullRes_Rows);
}

Status MaskedMedianHalfRes_Parallel(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                                    ConstPlane8 mask, int radius) {
  return MaskedMedian<2>(pool, bands, src, dst, mask, radius,
                         [blend = pool != nullptr](const MaskedMedianWork& work, RowRange rows) {
                           MaskedMedianHalfRes_Rows(work, rows, blend);
                         });
}

}  // namespace lumiset
