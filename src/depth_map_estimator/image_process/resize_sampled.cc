/*
 * Resamples 8-bit planes by point lookup, so strong shrinking can skip source pixels. Both
 * resizers first work out the source columns, which are the same for every output row, and then
 * find the source rows one by one. Positions are computed in integers, with 64-bit products, and
 * stay inside the source.
 */
#include "depth_map_estimator/image_process/resize_sampled.h"

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kMinBicubicSide = 5;
constexpr auto kCubicTable = CubicTable_Build();

int NearestSource(int64_t index, int src_length, int dst_length) {
  // Growing samples just before the output pixel's centre, shrinking rounds its left edge to the
  // nearest pixel, and ties go down. From 3 pixels to 2, index 1 lies at 1.5 and gives (6 + 2 - 1)
  // / 4 = 1.
  const int64_t source =
      (2 * index * src_length + std::min(src_length, dst_length) - 1) / (2 * int64_t{dst_length});
  return static_cast<int>(std::min<int64_t>(source, src_length - 1));
}

template <typename Pixel>
Status PickNearest(MemContext context, Plane<const Pixel> src, Plane<Pixel> dst) {
  if (dst.Empty()) return Status::kOk;
  if (src.Empty()) return Status::kInvalidArgument;
  Buffer<int> columns;
  RETURN_IF_ERROR(columns.Allocate(context, dst.width));
  for (int x = 0; x < dst.width; ++x) columns[x] = NearestSource(x, src.width, dst.width);
  for (int y : dst.Rows()) {
    const Pixel* in = src.Row(NearestSource(y, src.height, dst.height));
    std::transform(columns.begin(), columns.end(), dst.Row(y), [in](int x) { return in[x]; });
  }
  return Status::kOk;
}

struct CubicTaps {
  std::array<int, 4> index;
  std::array<int, 4> weight;
};

CubicTaps CubicTapsFor(int64_t index, int src_length, int dst_length) {
  const auto base = static_cast<int>(index * src_length / dst_length);
  // Rounding can bring t up to 1024 itself in a long output, hence the table's extra entry. From 5
  // pixels to 10, index 3 has base 1 and t = (5 * 1024 + 5) / 10 = 512.
  const int64_t t = (index * src_length % dst_length * kCubicOne + dst_length / 2) / dst_length;
  const CubicWeights before = kCubicTable[t];
  const CubicWeights after = kCubicTable[kCubicOne - t];
  CubicTaps taps = {{}, {before.far, before.near, after.near, after.far}};
  // Taps beyond an edge repeat the edge pixel.
  for (int k = 0; k < 4; ++k) taps.index[k] = std::clamp(base - 1 + k, 0, src_length - 1);
  return taps;
}

}  // namespace

Status Resize_Nearest(MemContext context, ConstPlane8 src, Plane8 dst, int channels) {
  if (channels == 1) return PickNearest(context, src, dst);
  if (channels != 3) return Status::kOk;
  return PickNearest(context, PlaneCast<const Pixel3>(src), PlaneCast<Pixel3>(dst));
}

Status Resize_BicubicPlane(MemContext context, ConstPlane8 src, Plane8 dst) {
  if (std::min({src.width, src.height, dst.width, dst.height}) < kMinBicubicSide) {
    return Status::kInvalidArgument;
  }
  Buffer<CubicTaps> columns;
  RETURN_IF_ERROR(columns.Allocate(context, dst.width));
  for (int x = 0; x < dst.width; ++x) columns[x] = CubicTapsFor(x, src.width, dst.width);
  for (int y : dst.Rows()) {
    const CubicTaps down = CubicTapsFor(y, src.height, dst.height);
    std::transform(columns.begin(), columns.end(), dst.Row(y), [&](const CubicTaps& across) {
      int sum = 0;
      for (int j = 0; j < 4; ++j) {
        const uint8_t* in = src.Row(down.index[j]);
        for (int i = 0; i < 4; ++i) sum += down.weight[j] * across.weight[i] * in[across.index[i]];
      }
      // Each weight carries 10 bits, so one shift by 20 removes both. Outer weights can be
      // negative, so a sum can leave the byte range.
      return ClampToByte(RoundShift(sum, 2 * kCubicBits));
    });
  }
  return Status::kOk;
}

}  // namespace lumiset
