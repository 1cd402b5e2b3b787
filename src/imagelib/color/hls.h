// Conversions to hue, saturation and lightness, a byte each and in that order. A full turn of hue
// is 255: red is 0, green 85 and blue 170. Grays have the hue of blue, and the reds that lean to
// blue have 0 instead of wrapping round.
//
// The source is as large as the destination. kNullArgument for a missing plane; kUnsupportedImage
// for a side below 3.
#pragma once

#include "base/plane.h"
#include "base/status.h"

namespace lumiset {

Pixel3 Hls_Pixel(uint8_t blue, uint8_t green, uint8_t red);

// The same for kHlsGroup pixels at once: interleaved, or with the channels apart.
inline constexpr int kHlsGroup = 8;
void Hls_Bgr24x8(const Pixel3* src, Pixel3* out);
void Hls_Planes8(Pixel3* out, const uint8_t* blue, const uint8_t* green, const uint8_t* red);

Status Bgr24ToHls(Plane<const Pixel3> src, Plane<Pixel3> dst);

// The first-named colour is in the top five bits. Fields are widened with zeros.
Status Rgb565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst);
Status Bgr565ToHls(Plane<const uint16_t> src, Plane<Pixel3> dst);

// An odd last column or row takes the chroma of the one before it.
Status I420ToHls(ConstPlane8 luma, ConstPlane8 u, ConstPlane8 v, Plane<Pixel3> dst);

}  // namespace lumiset
