/*
 * Fills an image by sending each output pixel through a homography into the source and
 * interpolating between four pixels there. Each row starts from an exact matrix product and then
 * advances by additions, so rounding errors do not build up from row to row. Three sampling paths
 * share this walk: one channel clamps its position, three channels use fixed point, and other
 * counts use floating point.
 */
#include "depth_map_estimator/image_process/warp_image.h"

#include "base/saturate.h"
#include "depth_map_estimator/image_process/interpolate.h"
#include "depth_map_estimator/image_process/row_projection.h"

namespace lumiset {
namespace {

constexpr int kFractionBits = 12;
constexpr int kOne = 1 << kFractionBits;

struct FixedPosition {
  explicit FixedPosition(const RowProjection& at) {
    // The reciprocal of w carries the 12 fraction bits. With w = 2 and x = 11 the scale is 2048
    // and u is 22528, which is pixel 5 and fraction 2048, or 5.5.
    const float scale = std::trunc(kOne / at.w);
    const int u = Saturate<int>(scale * at.x);
    const int v = Saturate<int>(scale * at.y);
    // The shift rounds down, so a position just left of 0 becomes pixel -1 and counts as outside.
    pixel = {u >> kFractionBits, v >> kFractionBits};
    fraction = {u & (kOne - 1), v & (kOne - 1)};
  }

  // From the byte at `corner`, the one `step` further, and the two below them.
  uint8_t Interpolate(const uint8_t* corner, int step, ptrdiff_t stride) const {
    const auto across = [&](const uint8_t* p) {
      return fraction.x * (p[step] - p[0]) + kOne * p[0];
    };
    // Needs 64 bits: the product below can reach 4095 * 4096 * 255, beyond a 32-bit int.
    const int64_t top = across(corner);
    const int64_t rise = fraction.y * (across(corner + stride) - top) >> kFractionBits;
    return static_cast<uint8_t>((top + rise) >> kFractionBits);
  }

  Point pixel;
  Point fraction;
};

void WarpGrayRow(ConstPlane8 src, RowProjection at, uint8_t* __restrict out, int width) {
  for (int i = 0; i < width; ++i, at.Advance()) {
    const FixedPosition position(at);
    // Leaves a neighbour on the right inside the source. Only the pixel is clamped; the fraction
    // stays as it was.
    const int x = std::clamp(position.pixel.x, 1, src.width - 2);
    const int y = std::clamp(position.pixel.y, 1, src.height - 2);
    out[i] = position.Interpolate(&src.At(x, y), 1, src.stride);
  }
}

// This and the next give false, and write nothing, outside the source.
bool SampleThreeChannels(ConstPlane8 src, const RowProjection& at, uint8_t* out) {
  const FixedPosition position(at);
  // The width is in bytes. The last column and row are excluded as corners because they lack a
  // further neighbour.
  if (!Rect::Of({src.width / 3 - 1, src.height - 1}).Contains(position.pixel)) return false;
  const uint8_t* corner = &src.At(3 * position.pixel.x, position.pixel.y);
  for (int c = 0; c < 3; ++c) out[c] = position.Interpolate(corner + c, 3, src.stride);
  return true;
}

bool SampleChannels(ConstPlane8 src, const RowProjection& at, int channels, uint8_t* out) {
  const float u = at.x / at.w;
  const float v = at.y / at.w;
  const Size cells = {src.width / channels - 1, src.height - 1};
  // Written as a negation so that a NaN, as from 0 / 0, also counts as outside and is not
  // converted to int.
  if (!(u >= 0 && u < cells.width && v >= 0 && v < cells.height)) return false;
  const int x = static_cast<int>(u);
  const int y = static_cast<int>(v);
  for (int c = 0; c < channels; ++c) {
    out[c] = ClampToByte(Bilinear(src, x * channels + c, y, u - x, v - y, channels));
  }
  return true;
}

}  // namespace

void Homography_WarpImage(ConstPlane8 src, Plane8 dst, const Homography& homography, int channels,
                          Point offset, const uint8_t* fill) {
  if (channels < 1) return;
  const Matrix3<float> h = Narrowed(homography);
  for (int y : dst.Rows()) {
    const Vector3<float> first = {static_cast<float>(-offset.x), static_cast<float>(y - offset.y),
                                  1};
    RowProjection at(h, h * first);
    // Below 3 pixels the clamp in WarpGrayRow would have its lower bound above its upper one.
    if (channels == 1 && src.width >= 3 && src.height >= 3) {
      WarpGrayRow(src, at, dst.Row(y), dst.width);
      continue;
    }
    for (int x = 0; x < dst.width / channels; ++x, at.Advance()) {
      uint8_t* out = &dst.At(x * channels, y);
      const bool inside = channels == 3 ? SampleThreeChannels(src, at, out)
                                        : SampleChannels(src, at, channels, out);
      if (!inside && fill) std::copy_n(fill, channels, out);
    }
  }
}

}  // namespace lumiset
