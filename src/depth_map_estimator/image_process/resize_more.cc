/*
 * Resamples whole images in three separate ways. One steps through the source in 16.16 fixed point
 * and blends channel by channel, and one rescales a plane within its own memory, relying on the
 * direction of travel to read pixels before they are overwritten. The last brings packed or
 * semi-planar sources to BGR or gray: it separates luma and chroma where needed, resizes them with
 * the shared bilinear resizer, and converts colours only at the final size.
 */
#include "depth_map_estimator/image_process/resize_more.h"

#include <algorithm>
#include <cmath>

#include "imagelib/formats.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr int kPositionBits = 16;
constexpr uint32_t kUnitStep = 1u << kPositionBits;
constexpr uint32_t kFractionMask = kUnitStep - 1;

// Q14 of full-range YUV to BGR.
constexpr int kQ14Bits = 14;
constexpr int kQ14Half = 1 << (kQ14Bits - 1);
constexpr int kUToB = 29049;
constexpr int kUToG = 5636;
constexpr int kVToG = 11698;
constexpr int kVToR = 22987;
// The weights add up to 128, so equal channels keep their value after the shift by 7.
constexpr int kGrayB = 13, kGrayG = 83, kGrayR = 32, kGrayBits = 7;

// The fraction lies in 0 to 65535, and the result is truncated: 10 and 21 at 32768 give 15.
uint8_t Lerp16(int a, int b, uint32_t fraction) {
  return static_cast<uint8_t>(
      (static_cast<int64_t>(a) * (kUnitStep - fraction) + static_cast<int64_t>(b) * fraction) >>
      kPositionBits);
}

int BytesPerPixel(uint32_t format) {
  return IsPacked24(format) || format == TD_COLOR_FMT_YUV24 ? 3 : 1;
}

// The value of channel `c` of pixel x in a row of the source, as Resize_BilinearImageQ16 reads it.
uint8_t SampleOf(uint32_t format, const uint8_t* row, int x, int c) {
  if (format != TD_COLOR_FMT_YUYV) return row[x * BytesPerPixel(format) + c];
  // Two pixels share four bytes: luma, U, luma, V. Pixel 5 has its pair at byte 8, its luma at
  // byte 10, U at 9 and V at 11.
  const uint8_t* pair = row + (x / 2) * 4;
  if (c == 0) return row[2 * x];
  return c == 1 ? pair[1] : pair[3];
}

template <typename Pixel, typename Write>
void RescaleLine(int length, float scale, const Pixel& pixel, const Write& write) {
  const auto take = [&](int i) {
    const float position = static_cast<float>(i) * scale;
    const int first = static_cast<int>(position);
    if (first >= length - 1) {
      write(i, nullptr, nullptr, 0);
      return;
    }
    write(i, pixel(first), pixel(first + 1), position - static_cast<float>(first));
  };
  // When enlarging, a position lies at or before its destination, so going backwards reads pixels
  // not yet written. With a scale of 0.5, destination 6 reads sources 3 and 4. Destination 0 names
  // pixel 1, already overwritten, but with a share of 0.
  if (scale < 1) {
    for (int i = length - 2; i >= 0; --i) take(i);
    if (length > 0) write(length - 1, nullptr, nullptr, 0);
  } else {
    // When shrinking, sources lie at or ahead of the destination, so going forwards keeps them
    // intact. With 8 pixels and a scale of 2, destination 3 reads 6 and 7, and those from 4 on are
    // cleared.
    for (int i = 0; i < length; ++i) take(i);
  }
}

uint8_t Mix(uint8_t a, uint8_t b, float t) {
  return static_cast<uint8_t>(static_cast<float>(a) + t * (static_cast<float>(b) - a) + 0.5f);
}

uint8_t ClampQ14(int value) {
  // Adding half a unit rounds to the nearest level, and the limits catch colours that leave the
  // byte range.
  return static_cast<uint8_t>(std::clamp((value + kQ14Half) >> kQ14Bits, 0, 255));
}

Pixel3 BgrOfYuv(int y, int u, int v) {
  // Chroma is centred on 128, so a pair of 128 and 128 gives gray at the luma's level. Luma 100
  // with U 128 and V 178 gives B 100, G 64 and R 170.
  const int luma = y << kQ14Bits, cu = u - 128, cv = v - 128;
  return {{ClampQ14(luma + kUToB * cu), ClampQ14(luma - kUToG * cu - kVToG * cv),
           ClampQ14(luma + kVToR * cv)}};
}

// Luma and chroma pairs of a YUYV or semi-planar source, U first, at their own sizes.
Status SplitYuv(MemContext context, const ImageDescriptor& src, PlaneBuffer<uint8_t>& luma,
                PlaneBuffer<ChromaPair>& chroma) {
  const Size size = SizeOf(src);
  if (src.format != TD_COLOR_FMT_YUYV) {
    const ConstChromaPlane pairs = ChromaOf(src);
    RETURN_IF_ERROR(chroma.Allocate(context, pairs.size()));
    for (int y : pairs.Rows()) {
      for (int x = 0; x < pairs.width; ++x) {
        const ChromaPair pair = pairs.At(x, y);
        // NV21 stores V before U, so its pairs are swapped and the conversion to BGR can expect
        // one order.
        chroma.At(x, y) =
            src.format == TD_COLOR_FMT_NV21 ? ChromaPair{pair.second, pair.first} : pair;
      }
    }
    // A semi-planar source leaves `luma` unallocated, since its luma plane can be read where it
    // lies; the caller chooses accordingly.
    return Status::kOk;
  }
  RETURN_IF_ERROR(luma.Allocate(context, size));
  // YUYV has one chroma pair for two pixels across but one for each row, so only the width is
  // halved, rounding up for an odd one.
  RETURN_IF_ERROR(chroma.Allocate(context, {(size.width + 1) / 2, size.height}));
  const ConstPlane8 packed = PlaneBytes(src, 0);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) luma.At(x, y) = SampleOf(src.format, packed.Row(y), x, 0);
    for (int x = 0; x < chroma.width; ++x) {
      chroma.At(x, y) = {packed.At(4 * x + 1, y), packed.At(4 * x + 3, y)};
    }
  }
  return Status::kOk;
}

// A BGR24 source resized to `size` and then weighed into gray.
Status ResizeBgrToGray(MemContext context, const ImageDescriptor& src, Plane8 dst, Size size) {
  PlaneBuffer<Pixel3> bgr;
  RETURN_IF_ERROR(bgr.Allocate(context, size));
  // Resizing first means that the weighing runs only over pixels of the final size.
  RETURN_IF_ERROR(Resize_BilinearChannels(context, PlaneBytes(src, 0), AsBytes<Pixel3>(bgr), 3));
  for (int y : dst.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      const Pixel3 p = bgr.At(x, y);
      dst.At(x, y) = static_cast<uint8_t>(
          (kGrayB * p.channel[0] + kGrayG * p.channel[1] + kGrayR * p.channel[2]) >> kGrayBits);
    }
  }
  return Status::kOk;
}

// Luma and chroma pairs resized to `size` apart, and then converted into BGR.
Status ResizeYuvToBgr(MemContext context, ConstPlane8 luma, ConstChromaPlane chroma, Plane8 dst,
                      Size size) {
  PlaneBuffer<uint8_t> sized_luma;
  PlaneBuffer<ChromaPair> sized_chroma;
  RETURN_IF_ERROR(sized_luma.Allocate(context, size));
  RETURN_IF_ERROR(sized_chroma.Allocate(context, size));
  RETURN_IF_ERROR(Resize_BilinearChannels(context, luma, sized_luma, 1));
  // Enlarging chroma to the output size gives each output pixel a pair of its own, whatever the
  // source's subsampling. The two bytes of a pair are resized as two channels.
  RETURN_IF_ERROR(Resize_BilinearChannels(context, AsBytes<const ChromaPair>(chroma),
                                          AsBytes<ChromaPair>(sized_chroma), 2));
  for (int y : dst.Rows()) {
    for (int x = 0; x < size.width; ++x) {
      const ChromaPair uv = sized_chroma.At(x, y);
      const Pixel3 bgr = BgrOfYuv(sized_luma.At(x, y), uv.first, uv.second);
      std::copy_n(bgr.channel, 3, dst.Row(y) + 3 * x);
    }
  }
  return Status::kOk;
}

}  // namespace

void Resize_BilinearImageQ16(const ImageDescriptor& src, const ImageDescriptor& dst) {
  if (src.width < 1 || src.height < 1 || dst.width < 1 || dst.height < 1) return;
  // A width of 1920 into 640 gives 3 << 16, so column 1 starts at source column 3. The shift needs
  // source widths below 65536 to fit 32 bits.
  const uint32_t step = (static_cast<uint32_t>(src.width) << kPositionBits) / dst.width;
  const int in_pixel = src.format == TD_COLOR_FMT_YUYV ? 3 : BytesPerPixel(src.format);
  const ConstPlane8 in = PlaneBytes(src, 0);
  const Plane8 out = {dst.plane[0], dst.width * in_pixel, dst.height, dst.pitch[0]};
  if (step == kUnitStep) {
    // Rows are copied as stored, so here a YUYV source stays packed instead of becoming three
    // bytes a pixel. An odd width is rounded up to a whole pair: 5 pixels take 12 bytes.
    const int row_bytes = src.format == TD_COLOR_FMT_YUYV ? (src.width + 1) / 2 * 4
                                                          : src.width * BytesPerPixel(src.format);
    for (int y = 0; y < std::min(src.height, dst.height); ++y) {
      std::copy_n(in.Row(y), row_bytes, out.Row(y));
    }
    return;
  }
  for (int y = 0; y < dst.height; ++y) {
    const uint32_t y_position = y * step;
    // The vertical step comes from the widths, so a tall destination can run past the source. The
    // limits on both rows then repeat the last one.
    const int y0 = std::min(static_cast<int>(y_position >> kPositionBits), src.height - 1);
    const int y1 = std::min(y0 + 1, src.height - 1);
    const uint32_t fy = y_position & kFractionMask;
    for (int x = 0; x < dst.width; ++x) {
      const uint32_t x_position = x * step;
      const int x0 = std::min(static_cast<int>(x_position >> kPositionBits), src.width - 1);
      const int x1 = std::min(x0 + 1, src.width - 1);
      const uint32_t fx = x_position & kFractionMask;
      for (int c = 0; c < in_pixel; ++c) {
        const auto row = [&](int sy) {
          return Lerp16(SampleOf(src.format, in.Row(sy), x0, c),
                        SampleOf(src.format, in.Row(sy), x1, c), fx);
        };
        out.At(x * in_pixel + c, y) = Lerp16(row(y0), row(y1), fy);
      }
    }
  }
}

void Image_RescaleInPlace(Plane8 bytes, int bytes_per_pixel, float sx, float sy) {
  const int width = bytes.width / bytes_per_pixel;
  for (int y : bytes.Rows()) {
    uint8_t* row = bytes.Row(y);
    RescaleLine(
        width, sx, [&](int i) { return row + i * bytes_per_pixel; },
        [&](int i, const uint8_t* a, const uint8_t* b, float t) {
          for (int c = 0; c < bytes_per_pixel; ++c) {
            row[i * bytes_per_pixel + c] = a ? Mix(a[c], b[c], t) : 0;
          }
        });
  }
  // The second pass treats whole rows as the pixels of a line and works on what the first pass
  // left, so the order of travel protects rows as it did pixels.
  RescaleLine(
      bytes.height, sy, [&](int i) { return bytes.Row(i); },
      [&](int i, const uint8_t* a, const uint8_t* b, float t) {
        uint8_t* out = bytes.Row(i);
        for (int x = 0; x < bytes.width; ++x) out[x] = a ? Mix(a[x], b[x], t) : 0;
      });
}

Status Resize_ToBgrOrGray(MemContext context, const ImageDescriptor& src, Plane8 dst, bool color) {
  // The destination is given in bytes, so its width in pixels is a third of that for colour.
  const Size size = {dst.width / (color ? 3 : 1), dst.height};
  if (src.format == TD_COLOR_FMT_BGR24) {
    return color ? Resize_BilinearChannels(context, PlaneBytes(src, 0), dst, 3)
                 : ResizeBgrToGray(context, src, dst, size);
  }
  if (src.format != TD_COLOR_FMT_YUYV && !IsSemiPlanar420(src.format)) {
    return Status::kUnsupportedFormat;
  }
  PlaneBuffer<uint8_t> split_luma;
  PlaneBuffer<ChromaPair> chroma;
  RETURN_IF_ERROR(SplitYuv(context, src, split_luma, chroma));
  // YUYV luma comes from the separated copy, semi-planar luma straight from the frame.
  const ConstPlane8 luma = src.format == TD_COLOR_FMT_YUYV ? ConstPlane8(split_luma) : LumaOf(src);
  if (color) return ResizeYuvToBgr(context, luma, chroma, dst, size);
  BilinearResizer resizer;
  RETURN_IF_ERROR(resizer.Prepare(context, luma.size(), size, 1));
  Resize_PlaneRows(resizer, luma, dst, dst.Rows());
  return Status::kOk;
}

}  // namespace lumiset
