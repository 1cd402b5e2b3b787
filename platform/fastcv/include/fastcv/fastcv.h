// The image operations of the platform's computer-vision library. Strides are in bytes, and source
// and destination never overlap.
#pragma once

#include <cstdint>

inline constexpr int32_t kFcvFavourProcessorSpeed = 3;

inline constexpr int32_t kFcvClockwise = 1;
inline constexpr int32_t kFcvCounterClockwise = 3;

inline constexpr int32_t kFcvBilinear = 1;

#pragma GCC visibility push(default)
extern "C" {

// Begin and end a use of the library.
int32_t fcvSetOperationMode(int32_t mode);
void fcvCleanUp();

// A quarter turn into a plane `height` wide and `width` high. Non-zero for a bad argument.
int32_t fcvRotateImageu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                         uint8_t* dst, uint32_t dst_stride, int32_t rotation);

// Resizes with pixel centres aligned. Non-zero for a bad argument.
int32_t fcvScaleu8(const uint8_t* src, uint32_t width, uint32_t height, uint32_t stride,
                   uint8_t* dst, uint32_t dst_width, uint32_t dst_height, uint32_t dst_stride,
                   int32_t interpolation);

}  // extern "C"
#pragma GCC visibility pop
