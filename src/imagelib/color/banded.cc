/*
 * Runs colour kernels on horizontal bands of an image. The public functions differ in the kernel
 * and in the multiple of rows at which a band may be cut. A shared template cuts source and
 * destination at the same rows and hands each pair of sub-images to the kernel as if it were a
 * whole image.
 */
#include "imagelib/color/banded.h"

#include "imagelib/color/kernels.h"
#include "imagelib/image.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

using namespace color_kernels;

// Bands of whole row pairs share no chroma row of a 4:2:0 image. Packed 4:2:2 has chroma on every
// row, so its bands may be of any height.
constexpr int kRowPair = 2;
constexpr int kAnyRow = 1;

template <typename Kernel>
Status ConvertInBands(ParallelEngine* pool, int count, int band_multiple, const Kernel& kernel,
                      const ImageDescriptor& src, const ImageDescriptor& dst) {
  // Without a pool, or with fewer than two bands or two rows, there is nothing to share out, and a
  // source shorter than the destination has no rows for the last bands. The kernel then gets the
  // whole records on this thread.
  if (!pool || count < 2 || dst.height < 2 || src.height < dst.height) return kernel(&src, &dst);
  return ForEachBand(pool, Bands::Equal(count, dst.height, band_multiple), [&](RowRange rows) {
    const ImageDescriptor from = ImageRows(src, rows);
    const ImageDescriptor to = ImageRows(dst, rows);
    return kernel(&from, &to);
  });
}

}  // namespace

Status Bgr24ToNv21_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst) {
  return ConvertInBands(pool, bands, kRowPair, ColorCvt_Bgr24ToNv21, src, dst);
}

Status Rgb24ToNv21_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst) {
  return ConvertInBands(pool, bands, kRowPair, ColorCvt_Rgb24ToNv21, src, dst);
}

Status Nv21ToBgr24_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst) {
  return ConvertInBands(pool, bands, kRowPair, ColorCvt_Nv21ToBgr24, src, dst);
}

Status Nv21ToRgb24_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst) {
  return ConvertInBands(pool, bands, kRowPair, ColorCvt_Nv21ToRgb24, src, dst);
}

Status Bgr24ToYuyv_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                            const ImageDescriptor& dst) {
  return ConvertInBands(pool, bands, kAnyRow, ColorCvt_Bgr24ToYuyv, src, dst);
}

Status ColorCvt_Convert_Parallel(ParallelEngine* pool, int bands, const ImageDescriptor& src,
                                 const ImageDescriptor& dst) {
  // A row of quarter-size chroma serves four rows of pixels, so bands cut at multiples of two
  // could split it.
  if (src.format == TD_COLOR_FMT_YVU410SP || dst.format == TD_COLOR_FMT_YVU410SP)
    return Status::kUnsupportedImage;
  // A pointer to ColorCvt_Convert would lose its default alpha, so a lambda makes the call with
  // two arguments.
  const auto convert = [](const auto* from, const auto* to) { return ColorCvt_Convert(from, to); };
  return ConvertInBands(pool, bands, kRowPair, convert, src, dst);
}

}  // namespace lumiset
