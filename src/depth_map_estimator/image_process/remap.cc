/*
 * Fills a small gray or three-channel image by looking up, for each of its pixels, a position in a
 * camera frame and averaging a few samples there. The entry functions choose a sampler by pixel
 * format and pass it to one shared loop, which turns the map values into whole, bounded positions
 * before the sampler reads memory. The bounds therefore belong to the sampler: they must leave
 * room for its whole window. Gray sources of the colour path go through a bilinear loop of their
 * own instead. Formats that are not handled leave the destination untouched.
 */
#include "depth_map_estimator/image_process/remap.h"

#include <cmath>

#include "base/saturate.h"
#include "depth_map_estimator/image_process/interpolate.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

bool IsYuv420(uint32_t format) { return IsSemiPlanar420(format) || format == TD_COLOR_FMT_YV12; }

// Sets each pixel to `sample(x, y)` at its whole position, clamped to the inclusive bounds.
template <typename Pixel, typename Sample>
void SampleClamped(Plane<Pixel> dst, PositionMaps<const float> maps, Point low, Point high,
                   const Sample& sample) {
  // Bounds that cross mean that the frame is smaller than the sampler's window, so no position
  // would be valid and the destination is cleared.
  if (high.x < low.x || high.y < low.y) return FillPlane(dst, Pixel{});
  // The positions of a run are converted in a loop of their own, which vectorises.
  constexpr int kRun = 64;
  int columns[kRun];
  int rows[kRun];
  for (int y : dst.Rows()) {
    for (int first = 0; first < dst.width; first += kRun) {
      const int count = std::min(kRun, dst.width - first);
      const float* map_x = maps.x.Row(y) + first;
      const float* map_y = maps.y.Row(y) + first;
      for (int i = 0; i < count; ++i) {
        columns[i] = ClampedIndex(map_x[i], low.x, high.x);
        rows[i] = ClampedIndex(map_y[i], low.y, high.y);
      }
      Pixel* __restrict out = dst.Row(y) + first;
      for (int i = 0; i < count; ++i) out[i] = sample(columns[i], rows[i]);
    }
  }
}

// Adds the bytes in the 16-bit lanes of a word, and then the lanes by a multiplication.
uint8_t MeanOf4x4(const uint8_t* corner, ptrdiff_t stride) {
  // Packs four bytes from each of two rows into one word and adds neighbouring bytes, which leaves
  // four 16-bit lanes of at most 510. Byte order does not matter, since all of them end up in one
  // sum.
  const auto two_rows = [stride](const uint8_t* first) {
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    uint32_t upper, lower;
    std::memcpy(&upper, first, sizeof(upper));
    std::memcpy(&lower, first + stride, sizeof(lower));
    const uint64_t bytes = uint64_t{upper} << 32 | lower;
    return (bytes & kEvenBytes) + (bytes >> 8 & kEvenBytes);
  };
  constexpr uint64_t kSumOfLanes = 0x0001000100010001;  // gathers the lanes' sum into the top one
  constexpr int kTopLane = 48;
  constexpr int kSixteenPixelsBits = 4;
  const uint64_t lanes = two_rows(corner) + two_rows(corner + 2 * stride);
  // The multiplication adds the lower three lanes to the top one. The full sum is at most 16 * 255
  // = 4080, so no lane carries into the next. Sixteen pixels of 100 give 1600, and 1600 >> 4 is
  // 100 again; fractions are dropped.
  return static_cast<uint8_t>(lanes * kSumOfLanes >> kTopLane >> kSixteenPixelsBits);
}

// The sum of a byte, the one `step` further, and the two below them.
int SumOf2x2(ConstPlane8 bytes, int x, int y, int step) {
  const uint8_t* upper = bytes.Row(y) + x;
  const uint8_t* lower = upper + bytes.stride;
  return upper[0] + upper[step] + lower[0] + lower[step];
}

uint8_t MeanOf2x2(ConstPlane8 bytes, int x, int y, int step) {
  return static_cast<uint8_t>(SumOf2x2(bytes, x, y, step) >> 2);
}

// One chroma channel, whose samples lie `step` bytes apart.
struct ChromaChannel {
  // A frame of odd size has no samples beyond those of its last pixels.
  uint8_t MeanAt(int pixel_x, int pixel_y) const {
    // Halving the pixel position first and scaling by `step` after it keeps the index on this
    // channel. With a step of 2 and an offset of 1, pixel 5 reads bytes 5 and 7. At the right or
    // bottom edge the last sample is used twice.
    const int left = pixel_x / 2 * step + offset;
    const int right = left + step < bytes.width ? left + step : left;
    const uint8_t* upper = bytes.Row(pixel_y / 2);
    const uint8_t* lower = bytes.Row(std::min(pixel_y / 2 + 1, bytes.height - 1));
    return static_cast<uint8_t>((upper[left] + upper[right] + lower[left] + lower[right]) >> 2);
  }

  ConstPlane8 bytes;
  int offset;
  int step;
};

template <int kChannels>
void RemapPackedToGray(const ImageDescriptor& src, Plane8 dst, PositionMaps<const float> maps) {
  const ConstPlane8 bytes = PlaneBytes(src, 0);
  const Rect inside = Rect::Of({src.width - 1, src.height - 1});
  // The bounds reach one position beyond the rectangle on each side, so that a position outside
  // stays recognisable and gives 0 rather than repeating the edge pixel.
  SampleClamped(dst, maps, {-1, -1}, {inside.right, inside.bottom}, [=](int x, int y) {
    if (!inside.Contains({x, y})) return uint8_t{0};
    int sum = 0;
    // Adds the 2 x 2 samples of each channel into one sum, so gray divides by 4 and three channels
    // by 12, all channels weighing the same.
    for (int c = 0; c < kChannels; ++c) sum += SumOf2x2(bytes, x * kChannels + c, y, kChannels);
    return static_cast<uint8_t>(sum / (4 * kChannels));
  });
}

void Remap_GrayBand(const ImageDescriptor& src, Plane8 dst, PositionMaps<const float> maps,
                    RowRange rows) {
  // The destination and both maps are cut to the same rows, which keeps a map entry aligned with
  // its pixel. The map values still address the whole source.
  dst = dst.CropRows(rows);
  maps = {maps.x.CropRows(rows), maps.y.CropRows(rows)};
  if (src.format == TD_COLOR_FMT_GRAY) return RemapPackedToGray<1>(src, dst, maps);
  if (IsPacked24(src.format)) return RemapPackedToGray<3>(src, dst, maps);
  if (!IsYuv420(src.format)) return;
  const ConstPlane8 luma = LumaOf(src);
  // The window runs from one pixel before the position to two after it. In a frame 640 wide,
  // positions 1 to 637 cover columns 0 to 3 up to 636 to 639. A side below 4 makes the bounds
  // cross.
  SampleClamped(dst, maps, {1, 1}, {src.width - 3, src.height - 3},
                [=](int x, int y) { return MeanOf4x4(&luma.At(x - 1, y - 1), luma.stride); });
}

void InterpolateGray(ConstPlane8 src, Plane8 dst, PositionMaps<const float> maps) {
  // The upper bound of the clamp is the side less 3, which would fall below the lower bound of 0
  // for smaller sources.
  if (src.width < 3 || src.height < 3) return FillPlane(dst, 0);
  for (int row : dst.Rows()) {
    for (int column = 0; column < dst.width; ++column) {
      const float u = maps.x.At(column, row);
      const float v = maps.y.At(column, row);
      const int x = ClampedIndex(u, 0, src.width - 3);
      const int y = ClampedIndex(v, 0, src.height - 3);
      const float value = Bilinear(src, x, y, u - std::trunc(u), v - std::trunc(v));
      dst.At(column, row) = ClampToByte(value + 0.5);
    }
  }
}

}  // namespace

bool CanRemap(uint32_t format) {
  return format == TD_COLOR_FMT_GRAY || IsPacked24(format) || IsYuv420(format);
}

void Remap_ToGray(const ImageDescriptor& src, Plane8 dst, PositionMaps<const float> maps) {
  Remap_GrayBand(src, dst, maps, dst.Rows());
}

void Remap_ColorWorkingImage(const ImageDescriptor& src, const ImageDescriptor& dst,
                             PositionMaps<const float> maps) {
  if (!CanRemap(src.format)) return;
  // This branch writes one byte a pixel through the destination's luma plane, so it must come
  // before the destination is viewed as three-byte pixels.
  if (src.format == TD_COLOR_FMT_GRAY) return InterpolateGray(LumaOf(src), LumaOf(dst), maps);

  const Plane<Pixel3> pixels = {reinterpret_cast<Pixel3*>(dst.plane[0]), dst.width, dst.height,
                                dst.pitch[0]};
  const Point last = {src.width - 3, src.height - 3};
  const ConstPlane8 bytes = PlaneBytes(src, 0);
  if (IsPacked24(src.format)) {
    return SampleClamped(pixels, maps, {}, last, [=](int x, int y) {
      return Pixel3{{MeanOf2x2(bytes, 3 * x, y, 3), MeanOf2x2(bytes, 3 * x + 1, y, 3),
                     MeanOf2x2(bytes, 3 * x + 2, y, 3)}};
    });
  }
  const bool paired = IsSemiPlanar420(src.format);
  const int step = paired ? 2 : 1;
  // In an interleaved plane both channels share plane 1 and differ only in their offset, and the
  // second byte of each pair is written before the first. YV12 has a plane for each, with samples
  // side by side.
  const ChromaChannel second = {PlaneBytes(src, 1), paired ? 1 : 0, step};
  const ChromaChannel third = {PlaneBytes(src, paired ? 1 : 2), 0, step};
  SampleClamped(pixels, maps, {}, last, [=](int x, int y) {
    return Pixel3{{MeanOf2x2(bytes, x, y, 1), second.MeanAt(x, y), third.MeanAt(x, y)}};
  });
}

}  // namespace lumiset
