/*
 * Converts the estimator's images between colour forms and resamples them. Gray and Luv are worked
 * out pixel by pixel straight into the destination. Resizing first brings the source to BGR at its
 * own size and then interpolates, so the resampler sees one format whatever came in. The distance
 * shift rewrites its image in place from a temporary copy.
 */
#include "depth_map_estimator/image_process/color_ops.h"

#include <algorithm>
#include <cmath>

#include "depth_map_estimator/image_process/resize.h"
#include "depth_map_estimator/image_process/solver/solver_grid.h"
#include "imagelib/formats.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

// Of a linear RGB value to XYZ, for the D65 white.
constexpr float kToX[3] = {0.412453f, 0.357580f, 0.180423f};
// These weights sum to 1, so white has Y = 1 and a lightness of 116 * 1 - 16 = 100.
constexpr float kToY[3] = {0.212671f, 0.715160f, 0.072169f};
constexpr float kToZ[3] = {0.019334f, 0.119193f, 0.950227f};
// The chromaticity that u and v are measured from, so that neutral colours come out near 0 in
// both.
constexpr float kWhiteU = 0.19793943f;
constexpr float kWhiteV = 0.46831096f;
// Below this Y the cube root gives way to a straight line. The two meet at a lightness of about 8
// (903.3 * 0.008856), so there is no step between them; changing one constant alone would make
// one.
constexpr float kLinearLightnessBelow = 0.008856f;
constexpr float kLinearLightnessSlope = 903.3f;

// Full-range YUV to BGR; the coefficients of the estimator's colour working images.
constexpr float kVToR = 1.370705f;
constexpr float kUToG = 0.698001f;  // of V, strictly
constexpr float kVToG = 0.703125f;  // of U, strictly
constexpr float kUToB = 1.732446f;

Pixel3 Rgb(const Pixel3& pixel, bool bgr) {
  return bgr ? Pixel3{{pixel.channel[2], pixel.channel[1], pixel.channel[0]}} : pixel;
}

// Rounds half up, where ClampToByte truncates.
uint8_t RoundToByte(float value) {
  // The clamp comes before the cast because converting a float outside the byte's range is
  // undefined. 99.5 becomes 100, and 254.8 becomes 255.3 and is held to 255.
  return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

// Chroma is centred on 128, so u = v = 128 gives a gray of value y. The sums can leave the byte
// range: y = 100 with u = 255 gives a blue of about 320, which is held to 255. The result is in
// the order blue, green, red.
Pixel3 BgrOfYuv(int y, int u, int v) {
  const float cu = static_cast<float>(u - 128), cv = static_cast<float>(v - 128);
  const float luma = static_cast<float>(y);
  return {{RoundToByte(luma + kUToB * cu), RoundToByte(luma - kUToG * cv - kVToG * cu),
           RoundToByte(luma + kVToR * cv)}};
}

// The source as BGR at its own size.
Status ToBgr(MemContext context, const ImageDescriptor& src, PlaneBuffer<Pixel3>& bgr) {
  const Size size = SizeOf(src);
  RETURN_IF_ERROR(bgr.Allocate(context, size));
  // Both views are made whatever the format; the switch reads `packed` for the 24-bit formats and
  // `luma` for the planar ones.
  const Plane<const Pixel3> packed = PlaneCast<const Pixel3>(PlaneBytes(src, 0));
  const ConstPlane8 luma = LumaOf(src);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      Pixel3& out = bgr.At(x, y);
      switch (src.format) {
        case TD_COLOR_FMT_BGR24:
          out = packed.At(x, y);
          break;
        case TD_COLOR_FMT_YUV24: {
          const Pixel3 yuv = packed.At(x, y);
          out = BgrOfYuv(yuv.channel[0], yuv.channel[1], yuv.channel[2]);
          break;
        }
        case TD_COLOR_FMT_NV12:
        case TD_COLOR_FMT_NV21: {
          // One chroma pair serves a block of 2 x 2 pixels without interpolation: (4, 6) and (5,
          // 7) both read the pair at (2, 3).
          const ChromaPair pair = ChromaOf(src).At(x / 2, y / 2);
          const bool vu = src.format == TD_COLOR_FMT_NV21;
          const uint8_t u = vu ? pair.second : pair.first, v = vu ? pair.first : pair.second;
          out = BgrOfYuv(luma.At(x, y), u, v);
          break;
        }
        // This branch can stand for YV12 alone because Image_ResizeToBGR turns other formats away
        // before calling. A format added to that check needs its own case here.
        default: {  // YV12: V plane, then U
          const uint8_t v = PlaneBytes(src, 1).At(x / 2, y / 2);
          const uint8_t u = PlaneBytes(src, 2).At(x / 2, y / 2);
          out = BgrOfYuv(luma.At(x, y), u, v);
        }
      }
    }
  }
  return Status::kOk;
}

}  // namespace

Status Image_ToGray(const ImageDescriptor& src, Plane8 dst) {
  if (SizeOf(src) != dst.size()) return Status::kInvalidArgument;
  if (!IsPacked24(src.format) && src.format != TD_COLOR_FMT_YUV24) {
    return Status::kInvalidArgument;
  }
  const Plane<const Pixel3> pixels = PlaneCast<const Pixel3>(PlaneBytes(src, 0));
  for (int y : dst.Rows()) {
    for (int x = 0; x < dst.width; ++x) {
      const Pixel3 pixel = pixels.At(x, y);
      // The first byte of YUV24 is already luma. The other formats are put in red, green, blue
      // order first, as the weights differ by channel.
      dst.At(x, y) =
          src.format == TD_COLOR_FMT_YUV24
              ? pixel.channel[0]
              : static_cast<uint8_t>(RgbToYCbCr(Rgb(pixel, src.format == TD_COLOR_FMT_BGR24))[0]);
    }
  }
  return Status::kOk;
}

void Image_BGRToLuv(Plane<const Pixel3> bgr, Plane<Luv> dst) {
  for (int y : bgr.Rows()) {
    for (int x = 0; x < bgr.width; ++x) {
      const Pixel3 rgb = Rgb(bgr.At(x, y), true);
      float xyz[3] = {};
      for (int c = 0; c < 3; ++c) {
        const float value = rgb.channel[c] / 255.0f;
        xyz[0] += kToX[c] * value;
        xyz[1] += kToY[c] * value;
        xyz[2] += kToZ[c] * value;
      }
      const float lightness = xyz[1] > kLinearLightnessBelow ? 116 * std::cbrt(xyz[1]) - 16
                                                             : kLinearLightnessSlope * xyz[1];
      const float denominator = xyz[0] + 15 * xyz[1] + 3 * xyz[2];
      // Black makes the denominator 0. The ratios are then set to 0, and since the lightness is 0
      // as well, both chroma results are 0 rather than NaN.
      const float u = denominator > 0 ? 4 * xyz[0] / denominator : 0;
      const float v = denominator > 0 ? 9 * xyz[1] / denominator : 0;
      dst.At(x, y) = {lightness, 13 * lightness * (u - kWhiteU), 13 * lightness * (v - kWhiteV)};
    }
  }
}

Status Image_ResizeToBGR(MemContext context, float x_scale, float y_scale,
                         const ImageDescriptor& src, const ImageDescriptor& dst) {
  const bool known = src.format == TD_COLOR_FMT_BGR24 || src.format == TD_COLOR_FMT_YUV24 ||
                     IsSemiPlanar420(src.format) || src.format == TD_COLOR_FMT_YV12;
  if (!known || dst.format != TD_COLOR_FMT_BGR24) return Status::kInvalidArgument;
  // Truncated, so a width of 101 at 0.5 expects 50. The factors serve this check alone; the resize
  // itself is given just the two planes.
  const Size expected = {static_cast<int>(static_cast<float>(src.width) * x_scale),
                         static_cast<int>(static_cast<float>(src.height) * y_scale)};
  if (SizeOf(dst) != expected || expected.Empty()) return Status::kInvalidArgument;
  PlaneBuffer<Pixel3> bgr;
  RETURN_IF_ERROR(ToBgr(context, src, bgr));
  return Resize_BilinearChannels(context, AsBytes<const Pixel3>(bgr), PlaneBytes(dst, 0), 3);
}

Status Image_DistanceShift3(MemContext context, Plane<Pixel3> image, float k) {
  PlaneBuffer<Pixel3> copy;
  RETURN_IF_ERROR(copy.Allocate(context, image.size()));
  // Pixels are fetched from other positions, some of which the loop has already overwritten, so
  // reads go to the copy.
  CopyPlane(Plane<const Pixel3>(image), copy);
  // For an even length the centre falls between two pixels: a width of 4 gives 1.5.
  const float cx = static_cast<float>(image.width - 1) / 2;
  const float cy = static_cast<float>(image.height - 1) / 2;
  const auto nearest = [](float position, int length) {
    return std::clamp(static_cast<int>(std::lround(position)), 0, length - 1);
  };
  for (int y : image.Rows()) {
    for (int x = 0; x < image.width; ++x) {
      const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
      // With a width of 5 the centre is 2. For k = 0.5, column 4 reads 2 + 2 * 0.5 = 3, so the
      // content moves outward. For k = -0.5 it would read column 5, which is held to the edge
      // column 4.
      image.At(x, y) = copy.At(nearest(cx + dx * (1 - k), image.width),
                               nearest(cy + dy * (1 - k), image.height));
    }
  }
  return Status::kOk;
}

}  // namespace lumiset
