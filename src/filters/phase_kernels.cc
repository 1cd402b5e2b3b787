/*
 * Resamples in two passes, down the columns and then across, with two taps each. TileRows never
 * builds the tile: it reads the source or a border row as needed, and Filter mixes two of those
 * rows into 32-bit cells. SampleAt then mixes two neighbouring cells into a byte, and only there
 * are the 18 fraction bits of both passes dropped.
 */
#include "filters/phase_kernels.h"

#include "base/buffer.h"
#include "base/saturate.h"
#include "filters/neighbourhood.h"

namespace lumiset {
namespace {

constexpr int kTapBits = 9;

// Two taps, the first of them `offset` pixels from the position.
struct Phase {
  int offset;
  int first;
  int second;
};

// Each pair adds up to 512, so a flat area keeps its value. Taps of -93 and 605 extrapolate
// 93/512, or 0.18, past the second pixel; 350/512 lies 0.68 of the way from the first to the
// second.
constexpr Phase kEarlyPhase = {-1, -93, 605};
constexpr Phase kLatePhase = {0, 162, 350};

// The tiled texture, filtered down its columns one row at a time.
class TileRows {
 public:
  Status Init(ConstPlane8 src, Size tile, uint8_t border) {
    if (src.Empty() || tile.width < src.width || tile.height < src.height) {
      return Status::kInvalidArgument;
    }
    src_ = src;
    tile_ = tile;
    RETURN_IF_ERROR(border_row_.Allocate(kProcessHeap, src.width));
    RETURN_IF_ERROR(cells_.Allocate(kProcessHeap, size_t{2} + tile.width));
    std::fill(border_row_.begin(), border_row_.end(), border);
    // Filter rewrites only the source's columns, so the cells right of them keep this value: a
    // border pixel times 512, the sum of the taps.
    std::fill(cells_.begin(), cells_.end(), border << kTapBits);
    return Status::kOk;
  }

  // Row `y` at that phase, from column -1 to column tile.width. Valid until the next call.
  const int32_t* Filter(int y, Phase phase) {
    int32_t* cells = cells_.data() + 1;
    const uint8_t* upper = Row(y + phase.offset);
    const uint8_t* lower = Row(y + phase.offset + 1);
    FillRow(cells, src_.width,
            [=](int x) { return phase.first * upper[x] + phase.second * lower[x]; });
    cells[-1] = cells[tile_.width - 1];
    cells[tile_.width] = cells[0];
    return cells;
  }

 private:
  const uint8_t* Row(int y) const {
    // In a tile of 8 rows, -1 becomes 7 and 8 becomes 0.
    const int wrapped = (y + tile_.height) % tile_.height;
    return wrapped < src_.height ? src_.Row(wrapped) : border_row_.data();
  }

  ConstPlane8 src_;
  Size tile_;
  Buffer<uint8_t> border_row_;
  Buffer<int32_t> cells_;
};

// Rounds down, not to the nearest.
uint8_t SampleAt(const int32_t* cells, int x, Phase phase) {
  // The negative tap can leave the byte range: a 0 just right of a 255 comes to about -46, hence
  // the clamp.
  const int32_t* taps = cells + x + phase.offset;
  return ClampToByte(
      static_cast<int16_t>((phase.first * taps[0] + phase.second * taps[1]) >> (2 * kTapBits)));
}

void Upscale2xOffset_Columns(const int32_t* cells, uint8_t* __restrict out, int tile_width) {
  for (int x = 0; x < tile_width; ++x) {
    out[2 * x] = SampleAt(cells, x, kEarlyPhase);
    out[2 * x + 1] = SampleAt(cells, x, kLatePhase);
  }
}

}  // namespace

Status SubpixelShift_Rows(ConstPlane8 src, Plane8 dst, uint8_t border, RowRange rows) {
  TileRows tile;
  RETURN_IF_ERROR(tile.Init(src, dst.size(), border));
  for (int y : rows) {
    FillRow(dst.Row(y), dst.width, [cells = tile.Filter(y, kEarlyPhase)](int x) {
      return SampleAt(cells, x, kEarlyPhase);
    });
  }
  return Status::kOk;
}

Status Upscale2xOffset_Rows(ConstPlane8 src, Plane8 dst, uint8_t border, RowRange rows) {
  if (dst.width % 2 != 0 || dst.height % 2 != 0) return Status::kInvalidArgument;
  TileRows tile;
  RETURN_IF_ERROR(tile.Init(src, dst.size().Halved(), border));
  for (int y : rows) {
    // Row 5 mixes tile rows 2 and 3, at the late phase.
    const int32_t* cells = tile.Filter(y / 2, y % 2 == 0 ? kEarlyPhase : kLatePhase);
    Upscale2xOffset_Columns(cells, dst.Row(y), dst.width / 2);
  }
  return Status::kOk;
}

}  // namespace lumiset
