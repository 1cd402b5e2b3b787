// For looking at what the hardware is given and returns. No flow of the library uses these.
#pragma once

#include <cstdint>
#include <span>

#include "base/geometry.h"
#include "cvp/processor.h"

namespace lumiset {

// Closes the gaps between the image's rows, which spoils it for the hardware, and gives its pixels.
std::span<uint8_t> CvpImage_PackRows(const CvpImage& image);

// Writes packed pixels to <folder>/<name>_<index>_<width>x<height>.<extension>, if it can.
void CvpDump_Write(const uint8_t* pixels, Size size, int bytes_per_pixel, const char* name,
                   int index, const char* extension, const char* folder = "/data/qnr");

}  // namespace lumiset
