/*
 * Shrinks images by a whole factor, averaging a few samples of each block, and converts 4:2:0
 * video frames to BGR. The byte-plane reduction first crops the destination to the whole blocks of
 * the source, then picks a sampler by factor; the samplers loop over the destination and rely on
 * that crop. The colour entry point chooses a route by format: gray is reduced and then tripled,
 * semi-planar frames are converted at full size and then reduced, and three-byte pixels are
 * reduced directly.
 */
#include "depth_map_estimator/image_process/area_downscale.h"

#include <array>
#include <cmath>

#include "base/saturate.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

using FourSamples = std::array<Point, 4>;

// Video range: luma from 16, at 255/219 of a full-range step, and chroma about 128.
constexpr int kLumaBlack = 16;
constexpr int kNeutralChroma = 128;
constexpr float kLumaGain = 1.164f;
constexpr float kCbToB = 2.018f, kCbToG = -0.391f, kCrToG = -0.813f, kCrToR = 1.596f;

// With the channel count a constant (0 stands for any), gray rows vectorise.
template <int kFactor, int kChannels>
void AverageFourSamples(ConstPlane8 src, Plane8 dst, int any_channels, const FourSamples& at) {
  const int channels = kChannels ? kChannels : any_channels;
  // Plane widths count bytes here, so the loop needs the width in pixels.
  const int width = dst.width / channels;
  for (int y : dst.Rows()) {
    // Points at one sample of the first block in the row. The other blocks are reached by the
    // common index `i`, so the offset within the block is applied only once per row.
    const auto sample = [&](Point p) { return src.Row(y * kFactor + p.y) + p.x * channels; };
    const uint8_t *a = sample(at[0]), *b = sample(at[1]), *c = sample(at[2]), *d = sample(at[3]);
    uint8_t* __restrict out = dst.Row(y);
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < channels; ++k) {
        // With a factor of 3 and three channels, x = 2 and k = 1 give 19, which is byte 1 of pixel
        // 6, the first pixel of the third block.
        const int i = x * kFactor * channels + k;
        out[x * channels + k] = static_cast<uint8_t>((a[i] + b[i] + c[i] + d[i]) >> 2);
      }
    }
  }
}

template <int kFactor>
void AverageFourSamples(ConstPlane8 src, Plane8 dst, int channels, const FourSamples& at) {
  if (channels == 1) return AverageFourSamples<kFactor, 1>(src, dst, channels, at);
  if (channels == 3) return AverageFourSamples<kFactor, 3>(src, dst, channels, at);
  AverageFourSamples<kFactor, 0>(src, dst, channels, at);
}

void DownScale_Area2x(ConstPlane8 src, Plane8 dst, int channels) {
  AverageFourSamples<2>(src, dst, channels, {{{0, 0}, {1, 0}, {0, 1}, {1, 1}}});
}

// Takes the corners of the 3 x 3 block; its middle row and column are not read.
void DownScale_Area3x(ConstPlane8 src, Plane8 dst, int channels) {
  AverageFourSamples<3>(src, dst, channels, {{{0, 0}, {2, 0}, {0, 2}, {2, 2}}});
}

// The samples are staggered: each of the four columns is met once, while the rows come only from
// the middle two.
void DownScale_Area4x(ConstPlane8 src, Plane8 dst, int channels) {
  AverageFourSamples<4>(src, dst, channels, {{{1, 1}, {3, 1}, {0, 2}, {2, 2}}});
}

// Needs a factor of at least 3, or the step would be 0; the dispatcher sends 5 and above. A factor
// of 7 gives a step of 2, so offsets 0, 2, 4 and 6 are read on each axis, 16 samples in all.
void DownScale_AreaSampled(ConstPlane8 src, Plane8 dst, int channels, int factor) {
  constexpr int kFractionBits = 12;
  const int step = factor / 3;
  const int per_axis = CeilDiv(factor, step);
  // The reciprocal is rounded down as well as the mean. For a factor of 5 it is 4096 / 25 = 163,
  // and a flat block of 200 gives 5000 * 163 >> 12 = 198.
  const int reciprocal = (1 << kFractionBits) / (per_axis * per_axis);
  for (int y : dst.Rows()) {
    for (int i = 0; i < dst.width; ++i) {
      // Maps an output byte to the same channel of its block's first pixel: with three channels
      // and a factor of 6, byte 4 maps to 19.
      const int first = i / channels * factor * channels + i % channels;
      int sum = 0;
      for (int row = 0; row < factor; row += step) {
        const uint8_t* in = src.Row(y * factor + row) + first;
        for (int column = 0; column < factor; column += step) sum += in[column * channels];
      }
      dst.At(i, y) = static_cast<uint8_t>(sum * reciprocal >> kFractionBits);
    }
  }
}

Status ReduceGray(MemContext context, ConstPlane8 src, Plane<Pixel3> dst, int factor) {
  PlaneBuffer<uint8_t> gray;
  RETURN_IF_ERROR(gray.Allocate(context, dst.size()));
  DownScale_Area(src, gray, factor, 1);
  for (int y : dst.Rows()) {
    std::transform(gray.Row(y), gray.Row(y) + gray.width, dst.Row(y), [](uint8_t level) {
      return Pixel3{{level, level, level}};
    });
  }
  return Status::kOk;
}

// The temporary takes three bytes for each source pixel, not for each reduced one. Averaging
// happens after conversion, on values already clamped to a byte.
Status ReduceSemiPlanar(MemContext context, const ImageDescriptor& src, Plane<Pixel3> dst,
                        int factor) {
  PlaneBuffer<Pixel3> bgr;
  RETURN_IF_ERROR(bgr.Allocate(context, SizeOf(src)));
  Convert_YuvSpToBgr24(LumaOf(src), ChromaOf(src), bgr);
  DownScale_Area(AsBytes(bgr), AsBytes(dst), factor, 3);
  return Status::kOk;
}

}  // namespace

void DownScale_Area(ConstPlane8 src, Plane8 dst, int factor, int channels) {
  if (factor < 1 || channels < 1) return;
  // Dividing by the channels first keeps whole pixels. A row of 66 bytes with three channels and a
  // factor of 4 gives 22 / 4 = 5 pixels, or 15 bytes, and the last two source columns are dropped.
  dst = dst.Crop(Rect::Of({src.width / channels / factor * channels, src.height / factor}));
  if (dst.Empty()) return;
  switch (factor) {
    case 1:
      return CopyPlane(src, dst);
    case 2:
      return DownScale_Area2x(src, dst, channels);
    case 3:
      return DownScale_Area3x(src, dst, channels);
    case 4:
      return DownScale_Area4x(src, dst, channels);
    default:
      return DownScale_AreaSampled(src, dst, channels, factor);
  }
}

// Format and pitch are written only after the reduction has succeeded, so on an error the
// descriptor keeps its former values.
Status DownScale_AreaToColor(MemContext context, const ImageDescriptor& src, ImageDescriptor& dst,
                             int factor) {
  if (factor < 1) return Status::kInvalidArgument;
  const auto pixels = Plane<Pixel3>::Packed(reinterpret_cast<Pixel3*>(dst.plane[0]), SizeOf(dst));
  if (src.format == TD_COLOR_FMT_GRAY) {
    RETURN_IF_ERROR(ReduceGray(context, LumaOf(src), pixels, factor));
    dst.format = TD_COLOR_FMT_RGB24;
  } else if (IsSemiPlanar420(src.format)) {
    RETURN_IF_ERROR(ReduceSemiPlanar(context, src, pixels, factor));
    dst.format = TD_COLOR_FMT_BGR24;
  } else if (IsPacked24(src.format) || src.format == TD_COLOR_FMT_YUV24) {
    // YUV24 needs no conversion, since its channels are averaged independently like those of any
    // packed format.
    DownScale_Area(PlaneBytes(src, 0), AsBytes(pixels), factor, 3);
    dst.format = src.format;
  } else {
    return Status::kUnsupportedFormat;
  }
  dst.pitch[0] = static_cast<int32_t>(pixels.stride);
  return Status::kOk;
}

void Convert_YuvSpToBgr24(ConstPlane8 luma, ConstChromaPlane chroma, Plane<Pixel3> dst) {
  // Stands in when there is no chroma plane; both differences are then 0 and the pixel comes out
  // gray.
  constexpr ChromaPair kNeutral = {kNeutralChroma, kNeutralChroma};
  for (int y : dst.Rows()) {
    for (int x = 0; x < dst.width; ++x) {
      // The last row or column of an odd size has no chroma of its own.
      const ChromaPair pair =
          chroma.Empty() ? kNeutral : chroma.ClampedRow(y / 2)[std::min(x / 2, chroma.width - 1)];
      // Luma below 16 counts as black. The top is left to the final clamp: 255 gives 239 * 1.164 =
      // 278.2.
      const float gray = kLumaGain * static_cast<float>(std::max(luma.At(x, y) - kLumaBlack, 0));
      const float cr = static_cast<float>(pair.first - kNeutralChroma);
      const float cb = static_cast<float>(pair.second - kNeutralChroma);
      // Luma 116 with the pair (156, 128) gives gray 116.4 and a Cr of 28, hence B 116.4, G 93.6
      // and R 161.1 before clamping.
      dst.At(x, y) = {{ClampToByte(std::fma(kCbToB, cb, gray)),
                       ClampToByte(std::fma(kCbToG, cb, std::fma(kCrToG, cr, gray))),
                       ClampToByte(std::fma(kCrToR, cr, gray))}};
    }
  }
}

}  // namespace lumiset
