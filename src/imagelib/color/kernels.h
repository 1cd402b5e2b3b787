// The conversions between image formats, on the calling thread.
#pragma once

#include <cstdint>

#include "base/status.h"
#include "imagelib/color/formulas.h"

namespace lumiset {

inline constexpr uint8_t kOpaque = 255;

// kNullArgument for a null record; kUnsupportedImage unless the records have these formats and
// both are at least `least` in size.
Status CheckConversion(const ImageDescriptor* src, uint32_t src_format, const ImageDescriptor* dst,
                       uint32_t dst_format, Size least);

// The conversion of one pair of formats, called like a function.
struct ColorKernel {
  uint32_t src_format;
  uint32_t dst_format;
  ColorFormula formula = nullptr;  // none when the samples are only rearranged
  Size least = {2, 2};
  bool chroma_of_even_rows = false;  // odd rows repeat the chroma of the row above

  // Fills `dst` from the top left of `src`, which is at least as large. Chroma is replicated over
  // its block, or taken from a block's top-left pixel; never averaged. An odd last row or column is
  // left unwritten if the source has no chroma for it (but a luma plane is copied whole), and so
  // is an odd last column of packed 4:2:2. `alpha` goes into BGRA32 and RGBA32; ARGB32 is opaque.
  Status operator()(const ImageDescriptor* src, const ImageDescriptor* dst,
                    uint8_t alpha = kOpaque) const;
};

// Converts with the kernel of the records' formats, or with those of quarter_chroma.h.
// kUnsupportedImage if there is none.
Status ColorCvt_Convert(const ImageDescriptor* src, const ImageDescriptor* dst,
                        uint8_t alpha = kOpaque);

namespace color_kernels {

// clang-format off
inline constexpr uint32_t
    kBgr565 = TD_COLOR_FMT_BGR565, kRgb565 = TD_COLOR_FMT_RGB565,
    kBgr24 = TD_COLOR_FMT_BGR24, kRgb24 = TD_COLOR_FMT_RGB24,
    kBgra32 = TD_COLOR_FMT_BGRA32, kArgb32 = TD_COLOR_FMT_ARGB32,
    kRgba32 = TD_COLOR_FMT_RGBA32, kYuv24 = TD_COLOR_FMT_YUV24,
    kYuyv = TD_COLOR_FMT_YUYV, kYvyu = TD_COLOR_FMT_YVYU,
    kUyvy = TD_COLOR_FMT_UYVY, kVyuy = TD_COLOR_FMT_VYUY,
    kI420 = TD_COLOR_FMT_I420, kI440 = TD_COLOR_FMT_I440,
    kI422 = TD_COLOR_FMT_I422, kI444 = TD_COLOR_FMT_I444,
    kYv12 = TD_COLOR_FMT_YV12, kYv24 = TD_COLOR_FMT_YV24,
    kNv12 = TD_COLOR_FMT_NV12, kNv21 = TD_COLOR_FMT_NV21,
    kNv16 = TD_COLOR_FMT_NV16;

// Between orders of R, G and B.
inline constexpr ColorKernel
    ColorCvt_Bgr24ToBgr565{kBgr24, kBgr565},
    ColorCvt_Rgb24ToBgr565{kRgb24, kBgr565},
    ColorCvt_Bgr24ToRgb565{kBgr24, kRgb565},
    ColorCvt_Rgb24ToRgb565{kRgb24, kRgb565},
    ColorCvt_Rgb24ToBgr24{kRgb24, kBgr24, nullptr, {1, 1}},
    ColorCvt_Rgba32ToBgr24{kRgba32, kBgr24, nullptr, {1, 1}},
    ColorCvt_Bgr24ToArgb32{kBgr24, kArgb32, nullptr, {1, 1}},
    ColorCvt_Rgb24ToArgb32{kRgb24, kArgb32, nullptr, {1, 1}};

// From RGB to YUV.
inline constexpr ColorKernel
    ColorCvt_Bgr24ToYuyv{kBgr24, kYuyv, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToYuyv{kRgb24, kYuyv, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgba32ToYuyv{kRgba32, kYuyv, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Bgr24ToYvyu{kBgr24, kYvyu, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToYvyu{kRgb24, kYvyu, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Bgr24ToUyvy{kBgr24, kUyvy, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToUyvy{kRgb24, kUyvy, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Bgr24ToVyuy{kBgr24, kVyuy, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToVyuy{kRgb24, kVyuy, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Bgr24ToI422{kBgr24, kI422, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToI422{kRgb24, kI422, IntegerRgbToYuv, {2, 1}},
    ColorCvt_Rgb24ToYv24{kRgb24, kYv24, IntegerRgbToYuv, {1, 1}},
    ColorCvt_Bgr24ToNv21{kBgr24, kNv21, IntegerRgbToYuv},
    ColorCvt_Rgb24ToNv21{kRgb24, kNv21, IntegerRgbToYuv},
    ColorCvt_Bgr24ToNv12{kBgr24, kNv12, IntegerRgbToYuv},
    ColorCvt_Rgb24ToNv12{kRgb24, kNv12, IntegerRgbToYuv},
    ColorCvt_Bgr24ToI420{kBgr24, kI420, IntegerRgbToYuv},
    ColorCvt_Rgb24ToI420{kRgb24, kI420, IntegerRgbToYuv},
    ColorCvt_Bgra32ToNv12{kBgra32, kNv12, IntegerRgbToYuv},
    ColorCvt_Rgba32ToNv12{kRgba32, kNv12, IntegerRgbToYuv},
    ColorCvt_Bgra32ToI420{kBgra32, kI420, IntegerRgbToYuv},
    ColorCvt_Rgba32ToI420{kRgba32, kI420, IntegerRgbToYuv},
    ColorCvt_Bgra32ToNv21{kBgra32, kNv21, FloatingRgbToYuv},
    ColorCvt_Rgba32ToNv21{kRgba32, kNv21, FloatingRgbToYuv},
    ColorCvt_Bgra32ToNv16{kBgra32, kNv16, CoarseRgbToYuv},
    ColorCvt_Rgba32ToNv16{kRgba32, kNv16, CoarseRedRgbToYuv};

// From YUV to RGB.
inline constexpr ColorKernel
    ColorCvt_Nv21ToBgr24{kNv21, kBgr24, RoundedYuvToRgb},
    ColorCvt_Nv12ToBgr24{kNv12, kBgr24, RoundedYuvToRgb},
    ColorCvt_Nv21ToRgba32{kNv21, kRgba32, RoundedYuvToRgb},
    ColorCvt_Nv21ToRgb24{kNv21, kRgb24, FloorYuvToRgb},
    ColorCvt_Nv12ToRgba32{kNv12, kRgba32, FloorYuvToRgb},
    ColorCvt_Nv12ToBgra32{kNv12, kBgra32, FloorYuvToRgb},
    ColorCvt_I420ToBgr24{kI420, kBgr24, FloorYuvToRgb},
    ColorCvt_I420ToRgb24{kI420, kRgb24, FloorYuvToRgb},
    ColorCvt_I420ToBgra32{kI420, kBgra32, FloorYuvToRgb},
    ColorCvt_I420ToRgba32{kI420, kRgba32, FloorYuvToRgb},
    ColorCvt_Yv12ToBgr24{kYv12, kBgr24, FloorYuvToRgb},
    ColorCvt_Yv12ToRgb24{kYv12, kRgb24, FloorYuvToRgb},
    ColorCvt_Nv16ToBgra32{kNv16, kBgra32, FloorYuvToRgb},
    ColorCvt_Nv16ToRgba32{kNv16, kRgba32, FloorYuvToRgb},
    ColorCvt_Nv21ToBgra32{kNv21, kBgra32, FloatingYuvToRgb},
    ColorCvt_YuyvToBgr24{kYuyv, kBgr24, FloorYuvToRgb, {2, 1}},
    ColorCvt_YuyvToRgb24{kYuyv, kRgb24, FloorYuvToRgb, {2, 1}},
    ColorCvt_YuyvToRgba32{kYuyv, kRgba32, FloorYuvToRgb, {2, 1}};

// Between layouts of Y, U and V.
inline constexpr ColorKernel
    ColorCvt_Yuv24ToNv21{kYuv24, kNv21},
    ColorCvt_Nv21ToYuv24{kNv21, kYuv24},
    ColorCvt_Nv12ToNv21{kNv12, kNv21},
    ColorCvt_Nv12ToYuyv{kNv12, kYuyv},
    ColorCvt_Nv21ToYuyv{kNv21, kYuyv},
    ColorCvt_YuyvToNv12{kYuyv, kNv12},
    ColorCvt_YuyvToNv21{kYuyv, kNv21},
    ColorCvt_YuyvToI420{kYuyv, kI420},
    ColorCvt_I420ToYuyv{kI420, kYuyv},
    ColorCvt_I420ToNv21{kI420, kNv21},
    ColorCvt_Nv21ToI420{kNv21, kI420},
    ColorCvt_Nv12ToI420{kNv12, kI420},
    ColorCvt_Yv12ToNv21{kYv12, kNv21},
    ColorCvt_I422ToI420{kI422, kI420},
    ColorCvt_I422ToNv21{kI422, kNv21},
    ColorCvt_I422ToNv12{kI422, kNv12},
    ColorCvt_I422ToYuyv{kI422, kYuyv},
    ColorCvt_I422ToNv16{kI422, kNv16},
    ColorCvt_I440ToI420{kI440, kI420},
    ColorCvt_I440ToNv21{kI440, kNv21},
    ColorCvt_I440ToNv12{kI440, kNv12},
    ColorCvt_I440ToYuyv{kI440, kYuyv},
    ColorCvt_I440ToNv16{kI440, kNv16},
    ColorCvt_I444ToI420{kI444, kI420},
    ColorCvt_I444ToNv21{kI444, kNv21},
    ColorCvt_I444ToNv12{kI444, kNv12},
    ColorCvt_I444ToYuyv{kI444, kYuyv, nullptr, {2, 2}, true},
    ColorCvt_I444ToNv16{kI444, kNv16};
// clang-format on

}  // namespace color_kernels
}  // namespace lumiset
