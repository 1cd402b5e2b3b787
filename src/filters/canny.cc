#include "filters/canny.h"

#include <cstdlib>

#include "filters/flood_fill.h"
#include "filters/mirror_pad.h"
#include "filters/neighbourhood.h"
#include "filters/row_search.h"

namespace lumiset {
namespace {

constexpr int kMaxCannyStrips = 4;
constexpr double kMaxL2Threshold = 32767;

// The slopes that part the four directions of a gradient.
constexpr int kSlopeBits = 15;
constexpr int kTan22_5 = 13573;
constexpr int kTan67_5 = 79109;

// The values of the destination while it is being traced.
constexpr uint8_t kRidge = 1;
constexpr uint8_t kEdge = 255;

struct Thresholds {
  GradientNorm norm;
  int low;
  int high;
};

int MagnitudeThreshold(double threshold, GradientNorm norm) {
  if (norm == GradientNorm::kL2 && threshold > 0) {
    threshold = std::min(threshold, kMaxL2Threshold);
    threshold *= threshold;
  }
  return Saturate<int>(threshold + 0.5);
}

// The derivatives of a pixel and its magnitude, which has a 0 before and after it.
struct GradientRow {
  const int16_t* dx;
  const int16_t* dy;
  int32_t* magnitude;
};

// Three neighbouring rows of magnitudes, and of derivatives, each row with its place in the
// scratch.
constexpr int kRingRows = 3;
constexpr int kScratchRows = 2 * kRingRows;

int32_t* MagnitudeRow(Plane<int32_t> scratch, int y) {
  return RingRow(scratch.CropRows({0, kRingRows}), y) + 1;
}

// Both derivatives of row y, side by side in one row of the scratch.
struct Derivatives {
  Plane<int16_t> dx;
  Plane<int16_t> dy;
};

Derivatives DerivativesRow(Plane<int32_t> scratch, int y, int width) {
  const Plane<int16_t> row = PlaneCast<int16_t>(scratch.CropRows({kRingRows, kScratchRows}));
  int16_t* first = RingRow(row, y);
  return {{first, width, 1, row.stride}, {first + width, width, 1, row.stride}};
}

// The derivatives of `rows`, the first of them at row 0 of the output.
void SobelDx_Rows(ConstPlane8 src, Plane<int16_t> dx, RowRange rows) {
  for (int y : rows) {
    const uint8_t* above = src.Row(MirrorIndex(y - 1, src.height));
    const uint8_t* row = src.Row(y);
    const uint8_t* below = src.Row(MirrorIndex(y + 1, src.height));
    FillRowFromNeighbours<Border::kMirror>(
        dx.Row(y - rows.first), src.width, [=](int left, int, int right) {
          const auto smoothed = [&](int x) { return above[x] + 2 * row[x] + below[x]; };
          return static_cast<int16_t>(smoothed(right) - smoothed(left));
        });
  }
}

void SobelDy_Rows(ConstPlane8 src, Plane<int16_t> dy, RowRange rows) {
  for (int y : rows) {
    const uint8_t* above = src.Row(MirrorIndex(y - 1, src.height));
    const uint8_t* below = src.Row(MirrorIndex(y + 1, src.height));
    FillRowFromNeighbours<Border::kMirror>(
        dy.Row(y - rows.first), src.width, [=](int left, int x, int right) {
          const auto smoothed = [&](const uint8_t* in) { return in[left] + 2 * in[x] + in[right]; };
          return static_cast<int16_t>(smoothed(below) - smoothed(above));
        });
  }
}

void ComputeMagnitudes(const int16_t* dx, const int16_t* dy, GradientNorm norm, int32_t* out,
                       int width) {
  if (norm == GradientNorm::kL1) {
    FillRow(out, width, [=](int x) { return std::abs(dx[x]) + std::abs(dy[x]); });
  } else {
    FillRow(out, width, [=](int x) { return dx[x] * dx[x] + dy[x] * dy[x]; });
  }
}

// Marks the pixels whose magnitude peaks along their gradient, and of those the strong ones. Every
// direction is tried for every pixel, which keeps the loop free of branches.
void FindRidges(const int32_t* above, GradientRow row, const int32_t* below, Thresholds thresholds,
                uint8_t* __restrict ridges, uint8_t* __restrict strong, int width) {
  for (int x = 0; x < width; ++x) {
    const int m = row.magnitude[x];
    const int run = std::abs(row.dx[x]);
    const int rise = std::abs(row.dy[x]) << kSlopeBits;
    // What `m` has to exceed. Of two equal neighbours along an axis, the first is the peak.
    const int across = std::max(+row.magnitude[x - 1], row.magnitude[x + 1] - 1);
    const int down = std::max(+above[x], below[x] - 1);
    const int falling = std::max(+above[x - 1], +below[x + 1]);
    const int rising = std::max(+above[x + 1], +below[x - 1]);
    int rival = (row.dx[x] ^ row.dy[x]) < 0 ? rising : falling;
    rival = rise > kTan67_5 * run ? down : rival;
    rival = rise < kTan22_5 * run ? across : rival;
    rival = std::max(rival, thresholds.low);
    ridges[x] = m > rival ? kRidge : 0;
    strong[x] = m > std::max(rival, thresholds.high);
  }
}

// Turns the ridges that are connected to a strong pixel into edges, and clears the others.
Status TraceEdges(Plane8 ridges, ConstPlane8 strong) {
  SpanQueue queue;
  const int width = ridges.width;
  for (int y : ridges.Rows()) {
    const uint8_t* seeds = strong.Row(y);
    for (int x = SkipRun(seeds, 0, width, 0); x < width; x = SkipRun(seeds, x + 1, width, 0)) {
      if (ridges.At(x, y) == kEdge) continue;
      RETURN_IF_ERROR(FloodFill_Scanline(ridges, {x, y}, kEdge, Connectivity::kEight, queue));
    }
  }
  for (int y : ridges.Rows()) {
    uint8_t* row = ridges.Row(y);
    for (int x = 0; x < width; ++x) row[x] = row[x] == kEdge ? kEdge : 0;
  }
  return Status::kOk;
}

// Magnitudes beyond the strip count as 0.
Status CannyEdges_Rows(ConstPlane8 src, Plane8 dst, Plane8 strong, Thresholds thresholds,
                       Plane<int32_t> scratch, RowRange rows) {
  FillPlane(scratch, 0);
  const auto derivatives_of = [&](int y) { return DerivativesRow(scratch, y, src.width); };
  const auto gradients_of = [&](int y) {
    const Derivatives row = derivatives_of(y);
    SobelDx_Rows(src, row.dx, {y, y + 1});
    SobelDy_Rows(src, row.dy, {y, y + 1});
    ComputeMagnitudes(row.dx.data, row.dy.data, thresholds.norm, MagnitudeRow(scratch, y),
                      src.width);
  };
  gradients_of(rows.first);
  for (int y : rows) {
    if (y + 1 < rows.last) {
      gradients_of(y + 1);
    } else {
      std::fill_n(MagnitudeRow(scratch, y + 1), src.width, 0);
    }
    const Derivatives row = derivatives_of(y);
    FindRidges(MagnitudeRow(scratch, y - 1), {row.dx.data, row.dy.data, MagnitudeRow(scratch, y)},
               MagnitudeRow(scratch, y + 1), thresholds, dst.Row(y), strong.Row(y), src.width);
  }
  return TraceEdges(dst.CropRows(rows), strong.CropRows(rows));
}

}  // namespace

Status CannyEdges_Parallel(MemContext context, ParallelEngine* pool, int bands, ConstPlane8 src,
                           Plane8 dst, GradientNorm norm, double low, double high) {
  if (src.Empty()) return Status::kOk;
  const Thresholds thresholds = {norm, MagnitudeThreshold(low, norm),
                                 MagnitudeThreshold(high, norm)};
  PlaneBuffer<uint8_t> strong;
  RETURN_IF_ERROR(strong.Allocate(context, src.size()));
  const auto trace_rows = [&](RowRange rows, Plane<int32_t> scratch) {
    return CannyEdges_Rows(src, dst, strong, thresholds, scratch, rows);
  };
  const Bands strips = StripsFor(pool, std::min(bands, kMaxCannyStrips), src.height);
  return ForEachStripWithScratch<int32_t>(pool, strips, {src.width + 2, kScratchRows}, trace_rows);
}

}  // namespace lumiset
