// Conversions of buffers whose rows and planes follow one another without a gap. Statuses are those
// of a ColorKernel.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/status.h"

namespace lumiset {

// RGB24 to BGR24, and back.
Status ColorCvt_RawSwapRB(const uint8_t* src, uint8_t* dst, Size size);

Status ColorCvt_RawYuyvToI420(const uint8_t* src, uint8_t* dst, Size size);

// Likewise YV12 to NV21.
Status ColorCvt_RawI420ToNv12(const uint8_t* src, uint8_t* dst, Size size);

}  // namespace lumiset
