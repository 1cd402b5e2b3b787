/*
 * Inverts the caller's matrix and walks the destination, so that every destination pixel is
 * written once, from the source position it maps back to. Positions are fixed-point numbers in
 * luma pixels for all planes; a half-size plane shifts its indices up before the mapping and the
 * resulting cells down after it. The public entries check their planes before anything is written,
 * so an error leaves the destinations untouched.
 */
#include "imagelib/ops/warp_affine.h"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kFractionBits = 11;
constexpr int kOne = 1 << kFractionBits;
constexpr int kLeastSide = 5;

// From destination pixel indices to source positions with kFractionBits.
using InverseMatrix = std::array<int64_t, 6>;

InverseMatrix Invert(const AffineMatrix& m) {
  const float determinant = std::fma(m[0], m[4], -(m[1] * m[3]));
  // A zero reciprocal makes all six coefficients 0, which maps every pixel to position (0, 0)
  // instead of dividing by zero.
  const double reciprocal = determinant != 0 ? 1.0 / determinant : 0;
  const auto a = float(reciprocal * m[4]);
  const auto b = float(-reciprocal * m[1]);
  const auto d = float(-reciprocal * m[3]);
  const auto e = float(reciprocal * m[0]);
  const auto fixed = [](float value) { return Saturate<int32_t>(value * kOne); };
  // The translation is carried through the inverse too. Scaling by 2 and moving by 10 along x
  // gives a = 0.5 and an offset of -5, stored as 1024 and -10240; destination x = 20 then comes
  // from 20480 - 10240 = 10240, which is source x = 5.
  return {fixed(a), fixed(b), fixed(-a * m[2] - b * m[5]),
          fixed(d), fixed(e), fixed(-d * m[2] - e * m[5])};
}

// The two samples that a position lies between, along one axis.
struct Tap {
  int low;
  int high;
  int fraction;

  // Rounds down. Samples 100 and 200 at fraction 512 give (200 * 512 + 100 * 1536) >> 11 = 125.
  int Mix(int at_low, int at_high) const {
    return (at_high * fraction + at_low * (kOne - fraction)) >> kFractionBits;
  }
};

// `position` lies inside `luma_side`; the plane has `side` samples, one for 2^shift pixels.
Tap TapAt(int64_t position, int luma_side, int side, int shift) {
  const int cell = static_cast<int>(position >> kFractionBits);
  // The neighbour is chosen in luma pixels and shifted afterwards. With shift 1, cell 4 and its
  // neighbour 5 both fall on sample 2, so nothing is blended, while cell 5 blends samples 2 and 3.
  const int next = std::min(cell + 1, luma_side - 1);
  // The clamp to side - 1 matters when an odd luma side has its half rounded down: cell 6 of 7
  // would ask for sample 3 of 3. In the last cell there is no neighbour, so the fraction is
  // dropped.
  return {std::min(cell >> shift, side - 1), std::min(next >> shift, side - 1),
          next > cell ? static_cast<int>(position % kOne) : 0};
}

// Warps a plane that has one sample for 2^shift by 2^shift pixels of an image of `luma_size`.
template <typename T>
void WarpPlane(Plane<const T> src, Size luma_size, int shift, const InverseMatrix& m,
               Plane<T> dst) {
  constexpr int kBytes = sizeof(T);
  for (int y : dst.Rows()) {
    for (int x = 0; x < dst.width; ++x) {
      const int64_t from_x = m[0] * (x << shift) + m[1] * (y << shift) + m[2];
      const int64_t from_y = m[3] * (x << shift) + m[4] * (y << shift) + m[5];
      // Tested before TapAt, which needs a position that is not negative for its remainder to be a
      // valid fraction. Positions up to one pixel past the last sample's own still count as
      // inside.
      if (from_x < 0 || from_x >> kFractionBits >= luma_size.width || from_y < 0 ||
          from_y >> kFractionBits >= luma_size.height) {
        dst.At(x, y) = {};
        continue;
      }
      const Tap across = TapAt(from_x, luma_size.width, src.width, shift);
      const Tap down = TapAt(from_y, luma_size.height, src.height, shift);
      for (int k = 0; k < kBytes; ++k) {
        // Blends along a row first, then between the two rows. Working byte by byte lets one loop
        // serve gray, chroma pairs and four channels.
        const auto along = [&](int row) {
          const uint8_t* in = AsBytes(src).Row(row) + k;
          return across.Mix(in[across.low * kBytes], in[across.high * kBytes]);
        };
        AsBytes(dst).At(x * kBytes + k, y) = uint8_t(down.Mix(along(down.low), along(down.high)));
      }
    }
  }
}

template <typename T>
Status WarpFullSize(Plane<const T> src, Plane<T> dst, const AffineMatrix& matrix) {
  if (!src.data || !dst.data) return Status::kNullArgument;
  if (std::min({src.width, src.height, dst.width, dst.height}) < kLeastSide) {
    return Status::kUnsupportedImage;
  }
  WarpPlane(src, src.size(), 0, Invert(matrix), dst);
  return Status::kOk;
}

}  // namespace

Status WarpAffine_Gray(ConstPlane8 src, Plane8 dst, const AffineMatrix& matrix) {
  return WarpFullSize(src, dst, matrix);
}

Status WarpAffine_4Ch(Plane<const Pixel4> src, Plane<Pixel4> dst, const AffineMatrix& matrix) {
  return WarpFullSize(src, dst, matrix);
}

Status WarpAffine_SemiPlanar(ConstPlane8 src_luma, ConstChromaPlane src_chroma, Plane8 dst_luma,
                             ChromaPlane dst_chroma, const AffineMatrix& matrix) {
  // Checked ahead of the luma warp, so a null chroma plane does not leave a frame with new luma
  // and old chroma.
  if (!src_chroma.data || !dst_chroma.data) return Status::kNullArgument;
  RETURN_IF_ERROR(WarpFullSize(src_luma, dst_luma, matrix));
  WarpPlane(src_chroma, src_luma.size(), 1, Invert(matrix), dst_chroma);
  return Status::kOk;
}

Status WarpAffine_Planar420(const std::array<ConstPlane8, 3>& src, const std::array<Plane8, 3>& dst,
                            const AffineMatrix& matrix) {
  if (!src[1].data || !src[2].data || !dst[1].data || !dst[2].data) return Status::kNullArgument;
  RETURN_IF_ERROR(WarpFullSize(src[0], dst[0], matrix));
  for (const int k : {1, 2}) WarpPlane(src[k], src[0].size(), 1, Invert(matrix), dst[k]);
  return Status::kOk;
}

}  // namespace lumiset
