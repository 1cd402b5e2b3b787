/*
 * Brings camera images to the sizes and the chroma order that the depth stages share. The guide is
 * reduced from the main image and converted to colour; the pair is either warped through the
 * calibrated maps or, without them, copied from a finished guide and a resized auxiliary luma.
 * Both ways end with tone matching on the two lumas at their final size. Chroma is resampled in
 * the order in which it came and put in V, U order afterwards, when there are fewer pairs to swap.
 */
#include "still/capture/input_planes.h"

#include "filters/downscale.h"
#include "filters/resize.h"
#include "filters/yuv.h"
#include "imagelib/color/banded.h"
#include "imagelib/image.h"
#include "still/capture/remap.h"
#include "still/capture/tone_match.h"

namespace lumiset {
namespace {

constexpr int kBands = 8;
constexpr int kChromaBands = 4;

constexpr bool IsMultiple(Size large, int factor, Size small) {
  return large == Size{factor * small.width, factor * small.height};
}

// An exact quarter, such as 4000x3008 to 1000x752, takes the dedicated 4x mean; other ratios, even
// if only one side is off, are interpolated.
Status ResizeLuma(ParallelEngine* pool, ConstPlane8 src, Plane8 dst) {
  if (IsMultiple(src.size(), 4, dst.size())) {
    return Downscale4xMean_Parallel(pool, kBands, src, dst);
  }
  return ResizeBilinear_Parallel(pool, kBands, src, dst);
}

// The factor 2 belongs to full chroma detail. A 4000x3008 image has 2000x1504 pairs, which a
// 1000x752 guide takes at a quarter of the size for half chroma, 500x376, but at half the size for
// a pair per pixel.
Status ResizeChroma(ParallelEngine* pool, ConstChromaPlane src, ChromaPlane dst) {
  if (IsMultiple(src.size(), 4, dst.size())) {
    return Downscale4xCentreUV_Parallel(pool, kChromaBands, src, dst);
  }
  if (IsMultiple(src.size(), 2, dst.size())) {
    return Downscale2xMeanUV_Parallel(pool, kChromaBands, src, dst);
  }
  return ResizeBilinear_Parallel(pool, kBands, src, dst);
}

Status PutInNv21Order(ParallelEngine* pool, uint32_t format, ChromaPlane chroma) {
  return format == TD_COLOR_FMT_NV12 ? SwapChromaPairs(pool, kBands, chroma) : Status::kOk;
}

// The chroma's size alone tells which conversion fits, and both read the pairs as V, U, so the
// order must be settled before.
Status ConvertToColour(ParallelEngine* pool, const GuideImage& guide) {
  const Plane<Pixel3> colour = guide.colour;
  if (guide.chroma.size() == guide.luma.size()) {
    return YuvSemiPlanarToRgbNeon_Parallel(pool, kBands, guide.luma, guide.chroma, colour);
  }
  const Plane8 first_bytes = {colour.data->channel, colour.width, colour.height, colour.stride};
  return Nv21ToBgr24_Parallel(pool, kBands,
                              DescribeImage(TD_COLOR_FMT_NV21, guide.luma, guide.chroma),
                              DescribeImage(TD_COLOR_FMT_BGR24, first_bytes));
}

Status AllocatePair(Size main_size, Size aux_size, WorkingPair& pair) {
  RETURN_IF_ERROR(pair.main_luma.Allocate(kProcessHeap, main_size));
  RETURN_IF_ERROR(pair.main_chroma.Allocate(kProcessHeap, main_size.Halved()));
  return pair.aux_luma.Allocate(kProcessHeap, aux_size);
}

}  // namespace

Status PrepareInputMats(ParallelEngine* pool, const ImageDescriptor& image, Size size,
                        ChromaDetail detail, GuideImage& out) {
  if (!IsSemiPlanar420(image.format)) return Status::kUnsupportedFormat;
  ConstPlane8 luma = LumaOf(image);
  if (size.width >= luma.width) {
    // A request of 800x400 from a luma of 640x480 becomes 640x400, and the buffers below are
    // allocated by that reduced size.
    luma = luma.Crop(Rect::Of(size).Intersect(Rect::Of(luma.size())));
    size = luma.size();
  }
  const ConstChromaPlane chroma = ChromaOf(image);
  // Chroma is not enlarged to reach full detail: a width of 1000 needs an image at least 2000
  // wide, and a smaller one falls back to half size without an error.
  const bool full_chroma =
      detail == ChromaDetail::kFull && chroma.width >= size.width && chroma.height >= size.height;

  RETURN_IF_ERROR(out.luma.Allocate(kProcessHeap, size));
  RETURN_IF_ERROR(out.chroma.Allocate(kProcessHeap, full_chroma ? size : size.Halved()));
  RETURN_IF_ERROR(out.colour.Allocate(kProcessHeap, size));
  RETURN_IF_ERROR(ResizeLuma(pool, luma, out.luma));
  RETURN_IF_ERROR(ResizeChroma(pool, chroma, out.chroma));
  RETURN_IF_ERROR(PutInNv21Order(pool, image.format, out.chroma));
  return ConvertToColour(pool, out);
}

Status RectifyImage(ParallelEngine* pool, const WorkingGeometry& geometry,
                    const ImageDescriptor& main, const ImageDescriptor& aux, WorkingPair& out) {
  const RectifyMaps& maps = geometry.maps;
  RETURN_IF_ERROR(AllocatePair(maps.main.size(), maps.aux.size(), out));
  RETURN_IF_ERROR(RemapNv21Avg2x2_Parallel(pool, LumaOf(main), out.main_luma, ChromaOf(main),
                                           out.main_chroma, maps.main, geometry.main_margin));
  RETURN_IF_ERROR(RemapGrayAvg2x2_Parallel(pool, LumaOf(aux), out.aux_luma, maps.aux));
  ToneMatch_Pair(out.main_luma, out.aux_luma);
  return PutInNv21Order(pool, main.format, out.main_chroma);
}

// The guide must be complete and have half-size chroma, like the pair. Its planes are copied, so
// that changes to the pair do not reach the guide, and its chroma is already in V, U order.
Status PrepareUncalibratedPair(ParallelEngine* pool, const GuideImage& guide,
                               const ImageDescriptor& aux, WorkingPair& out) {
  RETURN_IF_ERROR(AllocatePair(guide.luma.size(), guide.luma.size(), out));
  CopyPlane(guide.luma, out.main_luma);
  CopyPlane(guide.chroma, out.main_chroma);
  RETURN_IF_ERROR(ResizeLuma(pool, LumaOf(aux), out.aux_luma));
  ToneMatch_Pair(out.main_luma, out.aux_luma);
  return Status::kOk;
}

}  // namespace lumiset
