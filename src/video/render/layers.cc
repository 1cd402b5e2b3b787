#include "video/render/layers.h"

#include "filters/downscale.h"
#include "filters/upscale.h"
#include "imagelib/image.h"
#include "video/render/band_pool.h"

namespace lumiset {
namespace {

Status VideoUpsample_ChromaToPlanes(ParallelEngine* pool, ConstChromaPlane src, Plane8 scratch,
                                    const ImageDescriptor& out) {
  const Plane8 channel = scratch.Crop(Rect::Of(src.size()));
  for (int plane : {1, 2}) {
    for (int y : src.Rows()) {
      std::transform(
          src.Row(y), src.Row(y) + src.width, channel.Row(y),
          [plane](const ChromaPair& pair) { return plane == 1 ? pair.first : pair.second; });
    }
    RETURN_IF_ERROR(Upscale2xLinear_Parallel(pool, kVideoBands, channel, PlaneBytes(out, plane)));
  }
  return Status::kOk;
}

// At an odd width, a row of interleaved chroma ends in half a pair.
void CompleteHalfPairs(const ImageDescriptor& out) {
  if (out.width % 2 == 0) return;
  const Plane8 chroma = PlaneBytes(out, 1);
  for (int y : chroma.Rows()) chroma.At(out.width - 1, y) = chroma.At(out.width - 3, y);
}

}  // namespace

void VideoDownscale_ChromaPlanes(ConstPlane8 first, ConstPlane8 second, ChromaPlane dst) {
  for (int y : dst.Rows()) {
    const uint8_t* __restrict a = first.Row(2 * y);
    const uint8_t* __restrict b = second.Row(2 * y);
    ChromaPair* __restrict out = dst.Row(y);
    for (int x = 0; x < dst.width; ++x) out[x] = {a[2 * x], b[2 * x]};
  }
}

Status VideoEngine_Downscale(ParallelEngine* pool, const ImageDescriptor& frame, const Layer& half,
                             const Layer& quarter) {
  RETURN_IF_ERROR(Downscale2xMean_Parallel(PoolFor(pool, SizeOf(frame)), kVideoBands, LumaOf(frame),
                                           half.luma));
  pool = PoolFor(pool, half.luma.size());
  RETURN_IF_ERROR(Downscale2xMean_Parallel(pool, kVideoBands, half.luma, quarter.luma));
  if (IsSemiPlanar420(frame.format)) {
    RETURN_IF_ERROR(Downscale2xMeanUV_Parallel(pool, kVideoBands, ChromaOf(frame), half.chroma));
  } else {
    VideoDownscale_ChromaPlanes(PlaneBytes(frame, 1), PlaneBytes(frame, 2), half.chroma);
  }
  return Downscale2xMeanUV_Parallel(pool, kVideoBands, half.chroma, quarter.chroma);
}

Status VideoUpsample_Layer(ParallelEngine* pool, const Layer& src, const Layer& dst) {
  RETURN_IF_ERROR(Upscale2xBilinear_Parallel(pool, kVideoBands, src.luma, dst.luma));
  return Upscale2xLinearUV_Parallel(pool, kVideoBands, src.chroma, dst.chroma);
}

Status VideoEngine_UpsampleToOutput(ParallelEngine* pool, const Layer& half, Plane8 scratch,
                                    const ImageDescriptor& out) {
  RETURN_IF_ERROR(
      Upscale2xBilinear_Parallel(PoolFor(pool, SizeOf(out)), kVideoBands, half.luma, LumaOf(out)));
  pool = PoolFor(pool, half.luma.size());
  if (!IsSemiPlanar420(out.format))
    return VideoUpsample_ChromaToPlanes(pool, half.chroma, scratch, out);
  RETURN_IF_ERROR(Upscale2xLinearUV_Parallel(pool, kVideoBands, half.chroma, ChromaOf(out)));
  CompleteHalfPairs(out);
  return Status::kOk;
}

}  // namespace lumiset
