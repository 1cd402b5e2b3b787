// Bilinear affine warps in fixed point. Every byte of a pixel that comes from outside the source is
// 0, chroma included. kNullArgument for a null plane, kUnsupportedImage for a side below 5.
#pragma once

#include <array>
#include <cstdint>

#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

// Two rows of three, from source to destination pixel indices. A singular matrix takes every pixel
// from (0, 0).
using AffineMatrix = std::array<float, 6>;

struct Pixel4 {
  uint8_t channel[4];
};

Status WarpAffine_Gray(ConstPlane8 src, Plane8 dst, const AffineMatrix& matrix);
Status WarpAffine_4Ch(Plane<const Pixel4> src, Plane<Pixel4> dst, const AffineMatrix& matrix);

// Chroma at half size is sampled where its block's top-left luma pixel is, with that one's weights.
Status WarpAffine_SemiPlanar(ConstPlane8 src_luma, ConstChromaPlane src_chroma, Plane8 dst_luma,
                             ChromaPlane dst_chroma, const AffineMatrix& matrix);
Status WarpAffine_Planar420(const std::array<ConstPlane8, 3>& src, const std::array<Plane8, 3>& dst,
                            const AffineMatrix& matrix);

}  // namespace lumiset
