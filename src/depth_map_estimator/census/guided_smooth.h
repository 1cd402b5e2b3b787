// Recursive smoothing of a map along a guide image: each pass pulls a pixel toward neighbours that
// it has already passed, with weights that fall steeply with the colour difference, so levels
// spread over a surface of one colour and stop at its edges.
#pragma once

#include <array>

#include "base/buffer.h"
#include "base/plane.h"
#include "lumiset/records.h"

namespace lumiset {

// Floor(4096 e^(-i / 12)) for a sum of channel differences i; 0 from 100 on.
inline constexpr int kGuideDistances = 768;
const std::array<uint16_t, kGuideDistances>& GuidedSmooth_WeightTable();

// Floor(2^24 / (256 + k)) for the sum k of two neighbours' weights, 0 to 8192. The first entry,
// 2^16, does not fit in 16 bits, hence the wider entries.
inline constexpr int kReciprocalEntries = 8193;
const std::array<uint32_t, kReciprocalEntries>& GuidedSmooth_ReciprocalTable();

// `map` has the guide's size. A gray guide takes the four-pass form and any other (three bytes a
// pixel) the two-pass form. Both give kOutOfMemory, and leave the map, when their planes cannot be
// had from `context`.
Status GuidedSmooth_Map(MemContext context, const ImageDescriptor& guide, Plane8 map);

// Two passes, down over the pixels above and above-left and back up, on levels with two fraction
// bits. The guide `image` has three bytes a pixel.
Status GuidedSmooth_Color(MemContext context, const ImageDescriptor& image, Plane8 map);

// Four passes, over the left and upper, right and lower, upper and right, and left and lower
// neighbours. A gray guide's pixel is three consecutive bytes of its row, the row's last byte
// repeated beyond its end.
Status GuidedSmooth_Gray(MemContext context, const ImageDescriptor& guide, Plane8 map);
Status GuidedSmooth_GrayVariant(MemContext context, const ImageDescriptor& guide, Plane8 map);

// The four passes on 32-bit levels: by exact division, or with an own weight of 256 and the
// reciprocal table in its place.
Status GuidedSmooth_Int32(MemContext context, const ImageDescriptor& guide, Plane<int32_t> map);
Status GuidedSmooth_Int32Recip(MemContext context, const ImageDescriptor& guide,
                               Plane<int32_t> map);

}  // namespace lumiset
