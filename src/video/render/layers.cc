/*
 * Makes the half and quarter size copies of a frame and doubles a half size layer back into a
 * frame. On the way down, the quarter layer is made from the finished half layer. On the way up,
 * luma and chroma are doubled separately, in bands of source rows. Chroma takes one of two routes,
 * as the frame has interleaved pairs or two planes, while the layers hold pairs in both cases. The
 * Band functions turn source rows into output rows, which the Rows functions fill.
 */
#include "video/render/layers.h"

#include "filters/downscale.h"
#include "filters/upscale.h"
#include "imagelib/image.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

// The doublings of YV12 chroma run in fewer bands.
constexpr int kPlanarChromaBands = 4;

// At an odd width, a row of interleaved chroma ends in half a pair.
void CompleteHalfPairs(const ImageDescriptor& out) {
  // At width 5, bytes 0 to 3 are whole pairs and byte 4 is a lone first byte; it takes byte 2, the
  // first byte of the pair before.
  if (out.width % 2 == 0) return;
  const Plane8 chroma = PlaneBytes(out, 1);
  for (int y : chroma.Rows()) chroma.At(out.width - 1, y) = chroma.At(out.width - 3, y);
}

}  // namespace

Status VideoDownscale_Luma2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return Downscale2xMean_Parallel(pool, bands, src, dst);
}

Status VideoDownscale_Chroma2x(ParallelEngine* pool, int bands, ConstChromaPlane src,
                               ChromaPlane dst) {
  return Downscale2xMeanUV_Parallel(pool, bands, src, dst);
}

void VideoDownscale_ChromaPlanes(ConstPlane8 first, ConstPlane8 second, ChromaPlane dst) {
  // The loops run over dst, so an odd last row or column of the planes is passed over.
  for (int y : dst.Rows()) {
    const uint8_t* __restrict a = first.Row(2 * y);
    const uint8_t* __restrict b = second.Row(2 * y);
    ChromaPair* __restrict out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) out[x] = {a[2 * x], b[2 * x]};
  }
}

Status VideoEngine_Downscale(ParallelEngine* pool, const ImageDescriptor& frame, const Layer& half,
                             const Layer& quarter) {
  RETURN_IF_ERROR(
      VideoDownscale_Luma2x(PoolFor(pool, SizeOf(frame)), kVideoBands, LumaOf(frame), half.luma));
  // The steps from here on read less, so the pool is chosen anew by the half size.
  pool = PoolFor(pool, half.luma.size());
  RETURN_IF_ERROR(VideoDownscale_Luma2x(pool, kVideoBands, half.luma, quarter.luma));
  // The frame's chroma is half its size already, so one halving fills half.chroma: for 1920 x
  // 1080, from 960 x 540 to 480 x 270.
  if (IsSemiPlanar420(frame.format)) {
    RETURN_IF_ERROR(VideoDownscale_Chroma2x(pool, kVideoBands, ChromaOf(frame), half.chroma));
  } else {
    VideoDownscale_ChromaPlanes(PlaneBytes(frame, 1), PlaneBytes(frame, 2), half.chroma);
  }
  return VideoDownscale_Chroma2x(pool, kVideoBands, half.chroma, quarter.chroma);
}

Status VideoUpsample_Luma2x(ParallelEngine* pool, int bands, ConstPlane8 src, Plane8 dst) {
  return DoubleInBands(pool, bands, src, dst, VideoUpsample_Luma2xBand);
}

void VideoUpsample_Luma2xBand(ConstPlane8 src, Plane8 dst, RowRange source_rows) {
  // The flag is true for this filter, which mixes rows around the pixel centres, and false for
  // those that leave the samples on even rows.
  VideoUpsample_Luma2xRows(src, dst, DoubledRows(source_rows, src.height, dst.height, true));
}

void VideoUpsample_Luma2xRows(ConstPlane8 src, Plane8 dst, RowRange rows) {
  for (int y : rows) Upscale2xBilinear_Row(src, y, dst.Row(y), dst.width);
}

Status VideoUpsample_Chroma2x(ParallelEngine* pool, int bands, ConstChromaPlane src,
                              ChromaPlane dst) {
  return DoubleInBands(pool, bands, src, dst, VideoUpsample_Chroma2xBand);
}

void VideoUpsample_Chroma2xBand(ConstChromaPlane src, ChromaPlane dst, RowRange source_rows) {
  VideoUpsample_Chroma2xRows(src, dst, DoubledRows(source_rows, src.height, dst.height, false));
}

void VideoUpsample_Chroma2xRows(ConstChromaPlane src, ChromaPlane dst, RowRange rows) {
  for (int y : rows) Upscale2xLinearUV_Row(src, y, dst.Row(y), dst.width);
}

Status VideoUpsample_ChromaToPlanes(ParallelEngine* pool, int bands, ConstChromaPlane src,
                                    Plane8 first, Plane8 second, Plane8 scratch) {
  // For pairs of 480 x 270 the planes may be 960 x 540 or up to 961 x 541, and scratch at least
  // 480 x 540. Nothing is written before this holds.
  if (src.Empty() || first.size().Halved() != src.size() || first.size() != second.size() ||
      scratch.width < src.width || scratch.height < 2 * src.height) {
    return Status::kInvalidArgument;
  }
  const Plane8 src_first = scratch.Crop(Rect::Of(src.size()));
  const Plane8 src_second = scratch.Crop(Rect::At({0, src.height}, src.size()));
  // The pairs are all taken apart before the bands start, since a row between two samples can need
  // a source row of the neighbouring band.
  for (int y : src.Rows()) {
    const ChromaPair* __restrict in = src.Row(y);
    uint8_t* __restrict a = src_first.Row(y);
    uint8_t* __restrict b = src_second.Row(y);
    for (int x = 0; x < src.width; ++x) {
      a[x] = in[x].first;
      b[x] = in[x].second;
    }
  }
  return ForEachBand(pool, SourceBands(pool, bands, src.height), [&](RowRange source_rows) {
    VideoUpsample_ChromaToPlanesBand(src_first, src_second, first, second, source_rows);
  });
}

void VideoUpsample_ChromaToPlanesBand(ConstPlane8 src_first, ConstPlane8 src_second, Plane8 first,
                                      Plane8 second, RowRange source_rows) {
  VideoUpsample_ChromaToPlanesRows(src_first, src_second, first, second,
                                   DoubledRows(source_rows, src_first.height, first.height, false));
}

void VideoUpsample_ChromaToPlanesRows(ConstPlane8 src_first, ConstPlane8 src_second, Plane8 first,
                                      Plane8 second, RowRange rows) {
  for (int y : rows) {
    Upscale2xLinear_Row(src_first, y, first.Row(y), first.width);
    Upscale2xLinear_Row(src_second, y, second.Row(y), second.width);
  }
}

Status VideoEngine_UpsampleToOutput(ParallelEngine* pool, const Layer& half, Plane8 scratch,
                                    const ImageDescriptor& out) {
  RETURN_IF_ERROR(
      VideoUpsample_Luma2x(PoolFor(pool, SizeOf(out)), kVideoBands, half.luma, LumaOf(out)));
  pool = PoolFor(pool, half.luma.size());
  if (!IsSemiPlanar420(out.format)) {
    return VideoUpsample_ChromaToPlanes(pool, kPlanarChromaBands, half.chroma, PlaneBytes(out, 1),
                                        PlaneBytes(out, 2), scratch);
  }
  RETURN_IF_ERROR(VideoUpsample_Chroma2x(pool, kVideoBands, half.chroma, ChromaOf(out)));
  // This copies from finished pairs, so it must follow the doubling.
  CompleteHalfPairs(out);
  return Status::kOk;
}

}  // namespace lumiset
