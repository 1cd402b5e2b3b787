/*
 * Blurs a frame's quarter-size layer with one of three strengths and doubles the result to half
 * size. Each kernel type feeds a row filter and a column step; a band function joins the two
 * through a ring of 16-bit row sums, and a pooled function splits the plane into bands and gives
 * each its ring from scratch memory. The layer function at the end picks one luma and one chroma
 * family by mode and runs them before the doubling, which reads their output.
 */
#include "video/render/blur.h"

#include "filters/separable.h"
#include "filters/strips.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

using Kernel3 = SeparableKernel<1, 2, 1>;
using Kernel5 = SeparableKernel<1, 4, 6, 4, 1>;
// Unlike Gaussian7x7_Parallel's, this family repeats the edge pixels beyond the ends of a row.
using Kernel7 = SeparableKernel<8, 28, 56, 72, 56, 28, 8>;
using Kernel9 = SeparableKernel<4, 13, 30, 51, 60, 51, 30, 13, 4>;

// Runs `run_rows` once for each band, with a ring of its own, so that bands share no sums and can
// run at the same time. `Kernel` only sets the height of the ring; the filtering itself is up to
// `run_rows`.
template <typename Kernel, typename Pixel, typename RunRows>
Status BlurBands(ParallelEngine* pool, int bands, Plane<const Pixel> src, Plane<Pixel> dst,
                 MemContext scratch, RunRows run_rows) {
  // One row of sums for each tap, with one sum for each byte rather than each pixel: a chroma
  // plane 240 pairs wide under the three-tap kernel needs 480 x 3.
  const Size ring = {src.width * static_cast<int>(sizeof(Pixel)),
                     static_cast<int>(Kernel::kTaps.size())};
  return ForEachStripWithScratch<uint16_t>(
      pool, BandsFor(pool, bands, src.height), ring,
      [&](RowRange rows, Plane<uint16_t> sums) { run_rows(src, dst, sums, rows); }, scratch);
}

}  // namespace

void VideoBlur_Row5(const uint8_t* src, uint16_t* out, int width) {
  SeparableRowPass<Kernel5, 1>(src, out, width);
}
// The seven taps add up to 256, as do the nine of the next family, so even an unscaled sum is at
// most 255 * 256 = 65280 and fits 16 bits.
void VideoBlur_Row7(const uint8_t* src, uint16_t* out, int width) {
  SeparableRowPass<Kernel7, 1>(src, out, width);
}
void VideoBlur_Row9(const uint8_t* src, uint16_t* out, int width) {
  SeparableRowPass<Kernel9, 1>(src, out, width);
}
// The step of 2 makes a byte's neighbours those of the same component in the adjoining pairs; a
// step of 1 would mix the two components. The width is passed in bytes, hence twice the pairs.
void VideoBlur_Row3Pairs(const ChromaPair* src, uint16_t* out, int pairs) {
  SeparableRowPass<Kernel3, 2>(reinterpret_cast<const uint8_t*>(src), out, 2 * pairs);
}
void VideoBlur_Row5Pairs(const ChromaPair* src, uint16_t* out, int pairs) {
  SeparableRowPass<Kernel5, 2>(reinterpret_cast<const uint8_t*>(src), out, 2 * pairs);
}

// `rows` must hold as many row pointers as the kernel has taps, here five.
void VideoBlur_Col5(const uint16_t* const* rows, uint8_t* out, int width) {
  SeparableColumnPass<Kernel5>(rows, out, width);
}
void VideoBlur_Col7(const uint16_t* const* rows, uint8_t* out, int width) {
  SeparableColumnPass<Kernel7>(rows, out, width);
}
void VideoBlur_Col9(const uint16_t* const* rows, uint8_t* out, int width) {
  SeparableColumnPass<Kernel9>(rows, out, width);
}
// Vertical neighbours lie at the same byte offset in other rows, so pairs need no step here, only
// the doubled width.
void VideoBlur_Col3Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs) {
  SeparableColumnPass<Kernel3>(rows, reinterpret_cast<uint8_t*>(out), 2 * pairs);
}
void VideoBlur_Col5Pairs(const uint16_t* const* rows, ChromaPair* out, int pairs) {
  SeparableColumnPass<Kernel5>(rows, reinterpret_cast<uint8_t*>(out), 2 * pairs);
}

// The kernel reaches two rows beyond the band at either end, into rows that other bands own. With
// several bands, `dst` must therefore not overlap `src`, or a band could read rows already
// blurred.
void VideoBlur_Luma5Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  SeparableBlurRows<Kernel5::kRadius>(src, dst, ring, rows, VideoBlur_Row5, VideoBlur_Col5);
}
void VideoBlur_Luma7Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  SeparableBlurRows<Kernel7::kRadius>(src, dst, ring, rows, VideoBlur_Row7, VideoBlur_Col7);
}
void VideoBlur_Luma9Rows(ConstPlane8 src, Plane8 dst, Plane<uint16_t> ring, RowRange rows) {
  SeparableBlurRows<Kernel9::kRadius>(src, dst, ring, rows, VideoBlur_Row9, VideoBlur_Col9);
}
void VideoBlur_Chroma3Rows(ConstChromaPlane src, ChromaPlane dst, Plane<uint16_t> ring,
                           RowRange rows) {
  SeparableBlurRows<Kernel3::kRadius>(src, dst, ring, rows, VideoBlur_Row3Pairs,
                                      VideoBlur_Col3Pairs);
}
void VideoBlur_Chroma5Rows(ConstChromaPlane src, ChromaPlane dst, Plane<uint16_t> ring,
                           RowRange rows) {
  SeparableBlurRows<Kernel5::kRadius>(src, dst, ring, rows, VideoBlur_Row5Pairs,
                                      VideoBlur_Col5Pairs);
}

// The kernel named here sizes the ring, so it has to be the one that the row function filters
// with. The same holds for the four functions below.
Status VideoBlur_Luma5(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<Kernel5>(pool, bands, src, dst, scratch, VideoBlur_Luma5Rows);
}
Status VideoBlur_Luma7(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<Kernel7>(pool, bands, src, dst, scratch, VideoBlur_Luma7Rows);
}
Status VideoBlur_Luma9(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst,
                       MemContext scratch) {
  return BlurBands<Kernel9>(pool, bands, src, dst, scratch, VideoBlur_Luma9Rows);
}
Status VideoBlur_Chroma3(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch) {
  return BlurBands<Kernel3>(pool, bands, src, dst, scratch, VideoBlur_Chroma3Rows);
}
Status VideoBlur_Chroma5(ParallelEngine* pool, int bands, ConstChromaPlane src, ChromaPlane dst,
                         MemContext scratch) {
  return BlurBands<Kernel5>(pool, bands, src, dst, scratch, VideoBlur_Chroma5Rows);
}

Status VideoEngine_BlurLayers(MemContext scratch, ParallelEngine* pool, BlurMode mode,
                              const Layer& quarter, const Layer& blurred_quarter,
                              const Layer& blurred_half) {
  // The luma size decides for both planes. For a 4000 x 3000 frame, the quarter layer has 1000 x
  // 750 = 750000 pixels, below the 1048576 that PoolFor asks for, so it is blurred on the calling
  // thread.
  ParallelEngine* quarter_pool = PoolFor(pool, quarter.luma.size());
  // Chroma starts only after luma has succeeded, and a failure of either leaves the function
  // before `blurred_half` is touched.
  const auto blur = [&](auto luma, auto chroma) -> Status {
    RETURN_IF_ERROR(luma(quarter_pool, kVideoBands, quarter.luma, blurred_quarter.luma, scratch));
    return chroma(quarter_pool, kVideoBands, quarter.chroma, blurred_quarter.chroma, scratch);
  };
  switch (mode) {
    case BlurMode::kLight:
      RETURN_IF_ERROR(blur(VideoBlur_Luma5, VideoBlur_Chroma3));
      break;
    // Differs from the light mode in luma only; the wider chroma kernel comes with the strong
    // mode.
    case BlurMode::kMedium:
      RETURN_IF_ERROR(blur(VideoBlur_Luma7, VideoBlur_Chroma3));
      break;
    case BlurMode::kStrong:
      RETURN_IF_ERROR(blur(VideoBlur_Luma9, VideoBlur_Chroma5));
      break;
  }
  // Chosen anew because this layer has about four times the pixels: 2000 x 1500 in the example
  // above, enough for the pool.
  ParallelEngine* half_pool = PoolFor(pool, blurred_half.luma.size());
  RETURN_IF_ERROR(
      VideoUpsample_Luma2x(half_pool, kVideoBands, blurred_quarter.luma, blurred_half.luma));
  return VideoUpsample_Chroma2x(half_pool, kVideoBands, blurred_quarter.chroma,
                                blurred_half.chroma);
}

}  // namespace lumiset
