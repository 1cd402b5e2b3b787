// A disparity map and its faces as bytes. All fields are little-endian 32-bit words:
//
//     [marker 0xFFFF0001]  width  height  stride  n
//     n times: orientation left top right bottom
//     [two words that are not used]
//     height rows of stride bytes, top row first
//
// The library writes the form without the bracketed words, and reads both.
#pragma once

#include <cstdint>
#include <span>

#include "base/plane.h"
#include "base/status.h"
#include "depth/subject/face_list.h"

namespace lumiset {

// A map with what is known about it.
struct DisparityView {
  ConstPlane8 map;
  ScaledFaces faces;
};

// Finds the map (which stays in the blob) and as many faces as fit. kWrongState unless the
// header describes exactly the bytes of `blob`.
Status DispBlob_Read(std::span<const uint8_t> blob, DisparityView& out);

int32_t DispBlob_Size(const DisparityView& disparity);

// `out` must hold DispBlob_Size bytes.
void DispBlob_Write(const DisparityView& disparity, uint8_t* out);

// Mirrors the map and the faces in place: top to bottom for mode 0, left to right for mode 1, else
// kInvalidArgument. A blob that DispBlob_Read refuses is left alone.
Status DispBlob_Flip(std::span<uint8_t> blob, int32_t mode);

// Reverses the order of the stored rows, padding included, and nothing else.
Status DispContainer_FlipRows(std::span<uint8_t> blob);

}  // namespace lumiset
