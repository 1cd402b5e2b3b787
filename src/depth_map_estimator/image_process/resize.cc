/*
 * Resizes byte planes bilinearly in two passes, first across and then down. Preparing a resizer
 * tabulates the two source samples and the weight for each byte of an output row. A run then
 * resizes the source rows it needs across into 16-bit buffers and blends two of them for each
 * output row. Those buffers are state of the resizer, so runs that overlap in time each need their
 * own, and preparation must precede the first run.
 */
#include "depth_map_estimator/image_process/resize.h"

#include "base/saturate.h"

namespace lumiset {
namespace {

// Weights add up to 128, so a row resized across holds at most 128 * 255 = 32640 and fits 16 bits.
constexpr int kWeightBits = 7;
constexpr int kWholeWeight = 1 << kWeightBits;

}  // namespace

BilinearResizer::Tap BilinearResizer::TapFor(int index, int src_length, int dst_length) {
  const float ratio = static_cast<float>(src_length) / static_cast<float>(dst_length);
  // Pixel centres are aligned, which puts the first position of an enlargement before the source,
  // hence the limit at 0. From 4 samples to 2, index 1 lands at 1.5 * 2 - 0.5 = 2.5 and takes
  // samples 2 and 3 at 64 of 128 each.
  const float position = std::max(static_cast<float>((index + 0.5) * ratio - 0.5), 0.0f);
  const int first = static_cast<int>(position);
  // At or past the last sample both taps name it, so that nothing beyond the source is read.
  if (first >= src_length - 1) return {src_length - 1, src_length - 1, 0};
  const float fraction = position - static_cast<float>(first);
  return {first, first + 1, static_cast<int>(fraction * kWholeWeight + 0.5f)};
}

Status BilinearResizer::Prepare(MemContext context, Size src, Size dst, int channels) {
  RETURN_IF_ERROR(columns_.Allocate(context, size_t(dst.width) * channels));
  RETURN_IF_ERROR(rows_.Allocate(context, {dst.width * channels, 2}));
  for (int x = 0; x < dst.width; ++x) {
    const Tap tap = TapFor(x, src.width, dst.width);
    for (int c = 0; c < channels; ++c) {
      // Each channel steps by whole pixels, so the pass across needs no notion of channels.
      columns_[x * channels + c] = {tap.first * channels + c, tap.second * channels + c,
                                    tap.weight};
    }
  }
  return Status::kOk;
}

const uint16_t* BilinearResizer::Widened(ConstPlane8 src, int y) {
  uint16_t* out = rows_.Row(y % 2);
  // A source row is kept in the slot of its parity. Neighbouring rows have different parities, so
  // fetching the lower row never overwrites the upper, and an enlargement reuses rows that are
  // already resized.
  if (std::exchange(held_[y % 2], y) == y) return out;
  const uint8_t* in = src.Row(y);
  std::transform(columns_.begin(), columns_.end(), out, [in](const Tap& tap) {
    return static_cast<uint16_t>((kWholeWeight - tap.weight) * in[tap.first] +
                                 tap.weight * in[tap.second]);
  });
  return out;
}

void BilinearResizer::Run(ConstPlane8 src, Plane8 dst, RowRange rows) {
  // The slots remember only row numbers, so rows of an earlier source must be forgotten before
  // each run.
  held_[0] = held_[1] = -1;
  const int width = dst.width;
  for (int y : rows) {
    const Tap tap = TapFor(y, src.height, dst.height);
    const uint16_t* upper = Widened(src, tap.first);
    const uint16_t* lower = Widened(src, tap.second);
    uint8_t* __restrict out = dst.Row(y);
    for (int x = 0; x < width; ++x) {
      const int sum = (kWholeWeight - tap.weight) * upper[x] + tap.weight * lower[x];
      // Both passes scaled by 128, so the sum is brought back by 14 bits with rounding only here.
      out[x] = static_cast<uint8_t>(RoundShift(sum, 2 * kWeightBits));
    }
  }
}

Status Resize_BilinearChannels(MemContext context, ConstPlane8 src, Plane8 dst, int channels) {
  if (dst.Empty()) return Status::kOk;
  if (src.Empty() || channels < 1) return Status::kInvalidArgument;
  if (src.size() == dst.size()) {
    CopyPlane(src, dst);
    return Status::kOk;
  }
  BilinearResizer resizer;
  RETURN_IF_ERROR(resizer.Prepare(context, {src.width / channels, src.height},
                                  {dst.width / channels, dst.height}, channels));
  resizer.Run(src, dst, dst.Rows());
  return Status::kOk;
}

Status Resize_BilinearPlaneRect(MemContext context, BilinearResizer& resizer, bool& rebuild,
                                ConstPlane8 src, Plane8 dst, RowRange rows, const Rect& target) {
  if (src.Empty() || target.Empty()) return Status::kInvalidArgument;
  if (src.size() == dst.size()) {
    CopyPlane(src.CropRows(rows), dst.CropRows(rows));
    return Status::kOk;
  }
  if (rebuild) RETURN_IF_ERROR(resizer.Prepare(context, src.size(), target.size(), 1));
  // Reached only when preparation succeeded or was not needed, so after a failure the next call
  // tries again. With the flag clear, the sizes must be those last prepared.
  rebuild = false;
  FillPlane(dst.CropRows(rows), 0);
  // The run counts rows from the top of the target. For rows 10 to 20 and a target from 12 to 18
  // it gets 0 to 6, and the rest of the band keeps the zeros just written.
  resizer.Run(
      src, dst.Crop(target),
      {std::max(rows.first - target.top, 0), std::min(rows.last, target.bottom) - target.top});
  return Status::kOk;
}

}  // namespace lumiset
