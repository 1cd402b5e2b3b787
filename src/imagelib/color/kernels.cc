/*
 * Holds the routine that runs every ColorKernel, and the search that picks a kernel by its two
 * formats. A kernel is data: formats, an optional formula, a least size and a chroma rule. The
 * routine copies luma whole where both sides have a plane of it, then moves the other samples
 * through a small buffer of separate channels, filled from the source, changed by the formula and
 * written to the destination.
 */
#include "imagelib/color/kernels.h"

#include <algorithm>

#include "base/saturate.h"
#include "imagelib/color/quarter_chroma.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

using namespace color_kernels;

constexpr ColorKernel kKernels[] = {
    ColorCvt_Bgr24ToBgr565, ColorCvt_Rgb24ToBgr565, ColorCvt_Bgr24ToRgb565, ColorCvt_Rgb24ToRgb565,
    ColorCvt_Rgb24ToBgr24,  ColorCvt_Rgba32ToBgr24, ColorCvt_Bgr24ToArgb32, ColorCvt_Rgb24ToArgb32,
    ColorCvt_Bgr24ToYuyv,   ColorCvt_Rgb24ToYuyv,   ColorCvt_Rgba32ToYuyv,  ColorCvt_Bgr24ToYvyu,
    ColorCvt_Rgb24ToYvyu,   ColorCvt_Bgr24ToUyvy,   ColorCvt_Rgb24ToUyvy,   ColorCvt_Bgr24ToVyuy,
    ColorCvt_Rgb24ToVyuy,   ColorCvt_Bgr24ToI422,   ColorCvt_Rgb24ToI422,   ColorCvt_Rgb24ToYv24,
    ColorCvt_Bgr24ToNv21,   ColorCvt_Rgb24ToNv21,   ColorCvt_Bgr24ToNv12,   ColorCvt_Rgb24ToNv12,
    ColorCvt_Bgr24ToI420,   ColorCvt_Rgb24ToI420,   ColorCvt_Bgra32ToNv12,  ColorCvt_Rgba32ToNv12,
    ColorCvt_Bgra32ToI420,  ColorCvt_Rgba32ToI420,  ColorCvt_Bgra32ToNv21,  ColorCvt_Rgba32ToNv21,
    ColorCvt_Bgra32ToNv16,  ColorCvt_Rgba32ToNv16,  ColorCvt_Nv21ToBgr24,   ColorCvt_Nv12ToBgr24,
    ColorCvt_Nv21ToRgba32,  ColorCvt_Nv21ToRgb24,   ColorCvt_Nv12ToRgba32,  ColorCvt_Nv12ToBgra32,
    ColorCvt_I420ToBgr24,   ColorCvt_I420ToRgb24,   ColorCvt_I420ToBgra32,  ColorCvt_I420ToRgba32,
    ColorCvt_Yv12ToBgr24,   ColorCvt_Yv12ToRgb24,   ColorCvt_Nv16ToBgra32,  ColorCvt_Nv16ToRgba32,
    ColorCvt_Nv21ToBgra32,  ColorCvt_YuyvToBgr24,   ColorCvt_YuyvToRgb24,   ColorCvt_YuyvToRgba32,
    ColorCvt_Yuv24ToNv21,   ColorCvt_Nv21ToYuv24,   ColorCvt_Nv12ToNv21,    ColorCvt_Nv12ToYuyv,
    ColorCvt_Nv21ToYuyv,    ColorCvt_YuyvToNv12,    ColorCvt_YuyvToNv21,    ColorCvt_YuyvToI420,
    ColorCvt_I420ToYuyv,    ColorCvt_I420ToNv21,    ColorCvt_Nv21ToI420,    ColorCvt_Nv12ToI420,
    ColorCvt_Yv12ToNv21,    ColorCvt_I422ToI420,    ColorCvt_I422ToNv21,    ColorCvt_I422ToNv12,
    ColorCvt_I422ToYuyv,    ColorCvt_I422ToNv16,    ColorCvt_I440ToI420,    ColorCvt_I440ToNv21,
    ColorCvt_I440ToNv12,    ColorCvt_I440ToYuyv,    ColorCvt_I440ToNv16,    ColorCvt_I444ToI420,
    ColorCvt_I444ToNv21,    ColorCvt_I444ToNv12,    ColorCvt_I444ToYuyv,    ColorCvt_I444ToNv16};

bool HasLumaPlane(uint32_t format) { return LayoutOf(format).plane_count > 1; }

// The pixels of the destination that have chroma in the source and a place to be written.
Size ConvertibleSize(uint32_t src_format, const ImageDescriptor& dst) {
  // A source with one chroma sample for two columns, or a destination that stores pixels in pairs,
  // leaves out an odd last column. NV21 to BGR24 at 641 x 481 thus converts 640 x 480.
  const bool in_pairs = HalvesChromaColumns(src_format) || IsPacked422(dst.format);
  return {RoundDown(dst.width, in_pairs ? 2 : 1),
          RoundDown(dst.height, HalvesChromaRows(src_format) ? 2 : 1)};
}

}  // namespace

Status CheckConversion(const ImageDescriptor* src, uint32_t src_format, const ImageDescriptor* dst,
                       uint32_t dst_format, Size least) {
  if (!src || !dst) return Status::kNullArgument;
  const bool fits = src->format == src_format && dst->format == dst_format &&
                    std::min(src->width, dst->width) >= least.width &&
                    std::min(src->height, dst->height) >= least.height;
  return fits ? Status::kOk : Status::kUnsupportedImage;
}

Status ColorKernel::operator()(const ImageDescriptor* src, const ImageDescriptor* dst,
                               uint8_t alpha) const {
  // This covers the formats and least sizes; that `src` is as large as `dst` is for the caller to
  // ensure.
  RETURN_IF_ERROR(CheckConversion(src, src_format, dst, dst_format, least));
  const bool copies_luma = HasLumaPlane(src_format) && HasLumaPlane(dst_format);
  if (copies_luma) CopyPlane(LumaOf(*src), LumaOf(*dst));
  // With luma copied, the run carries chroma alone, from plane 1 on, and every second row is
  // skipped if the destination halves its chroma rows. Such a kernel must have no formula, since a
  // formula needs all three channels.
  const int first_plane = copies_luma ? 1 : 0;
  const int row_step = copies_luma && HalvesChromaRows(dst_format) ? 2 : 1;
  const Size size = ConvertibleSize(src_format, *dst);

  PixelRun run = {};
  // Filled once for all runs, since the formulas do not touch the fourth channel.
  std::fill_n(run.channel[3], PixelRun::kCapacity, dst_format == kArgb32 ? kOpaque : alpha);
  for (int y = 0; y < size.height; y += row_step) {
    for (int x = 0; x < size.width; x += PixelRun::kCapacity) {
      run.count = std::min(size.width - x, PixelRun::kCapacity);
      ReadRun(*src, {x, y}, first_plane, run);
      // Reads chroma again over what the row itself gave: row 5 keeps its own luma and takes the
      // chroma of row 4.
      if (chroma_of_even_rows) ReadRun(*src, {x, RoundDown(y, 2)}, /*first_plane=*/1, run);
      if (formula) formula(run);
      WriteRun(run, *dst, {x, y}, first_plane);
    }
  }
  return Status::kOk;
}

Status ColorCvt_Convert(const ImageDescriptor* src, const ImageDescriptor* dst, uint8_t alpha) {
  if (!src || !dst) return Status::kNullArgument;
  // Quarter-size chroma has functions of its own, outside the table, and they are given no alpha.
  if (dst->format == TD_COLOR_FMT_YVU410SP) return ColorCvt_Nv21ToYvu410sp(src, dst);
  if (src->format == TD_COLOR_FMT_YVU410SP) return ColorCvt_Yvu410spToNv21(src, dst);
  for (const ColorKernel& kernel : kKernels) {
    if (kernel.src_format == src->format && kernel.dst_format == dst->format) {
      return kernel(src, dst, alpha);
    }
  }
  return Status::kUnsupportedImage;
}

}  // namespace lumiset
