// Census codes: each pixel becomes one bit for every pixel of its window, which says whether that
// pixel is as bright as the window's mean. Codes survive a change of exposure between the cameras.
//
// The still path's matcher has codes of its own, which compare each pixel with the centre over a
// mirrored border; these compare with the mean and leave the border 0, so the two stay apart.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "base/buffer.h"
#include "base/plane.h"

namespace lumiset {

inline constexpr int kCensusSide = 5;
inline constexpr int kCensusArea = kCensusSide * kCensusSide;

// The linear offset of each window pixel from the centre, in a packed image of `width`, row by
// row from the top left. The centre is entry kCensusArea / 2.
using CensusOffsets = std::array<int, kCensusArea>;
CensusOffsets CensusOffsets_For(int width);

constexpr int Census_Hamming(uint32_t a, uint32_t b) { return std::popcount(a ^ b); }

// I(x, y) is the sum of the image over x' <= x and y' <= y: of the image's own size, without the
// leading row and column of zeros that the feature matcher's integral has. Both planes are packed.
void Census_IntegralImage(ConstPlane8 image, Plane<uint32_t> integral);

// Rows `rows` of the codes with a kCensusSide window, from the integral image. Only pixels whose
// window and one more pixel on every side lie inside the image get a code; the others of those
// rows are 0. Bit kCensusArea - 1 - i belongs to offset i, and is set where that pixel is at least
// the window's mean rounded down.
void Census_TransformRows(ConstPlane8 image, Plane<const uint32_t> integral,
                          const CensusOffsets& offsets, Plane<uint32_t> codes, RowRange rows);

// All rows; three rows and columns at each side are 0. Codes, image and offsets are those of one
// packed image. kOutOfMemory leaves the codes as they were.
Status Census_Transform(MemContext context, ConstPlane8 image, const CensusOffsets& offsets,
                        Plane<uint32_t> codes);

// Further forms of the code.

// The window of 2 * radius + 1 (at most 2) clipped to the image: a bit for every window pixel but
// the centre, set where it is brighter than the centre; the first such pixel is the top bit.
void Census_TransformClipped(ConstPlane8 image, int radius, Plane<uint32_t> codes);

// Pixels whose window lies inside: bit i for the i-th window pixel in row order, set where that
// pixel times the area exceeds the window's sum. Other codes are not written.
void Census_TransformDirect(ConstPlane8 image, Size window, Plane<uint32_t> codes);

// Zeroes the codes; a pixel whose window lies inside gets a bit for each of the first area - 1
// offsets and a last one for the centre, first one on top, set where that pixel times the area
// exceeds the window's sum. The offsets are those of the window, in a packed image.
Status Census_TransformExact(MemContext context, ConstPlane8 image, Size window,
                             std::span<const int> offsets, Plane<uint32_t> codes);

// A bit for every offset but the centre, first one on top, set where that pixel is darker than the
// centre. Only pixels whose window (of the two radii) lies inside get a code.
void Census_TransformCentre(ConstPlane8 image, Size radii, std::span<const int> offsets,
                            Plane<uint32_t> codes);

}  // namespace lumiset
