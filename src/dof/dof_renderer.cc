// The renderer's life, and the binding of the caller's images.
#include "dof/dof_renderer.h"

#include "dof/convert.h"
#include "filters/yuv.h"

namespace lumiset {
namespace {

// Needs renderer.src, whose first plane and format it reads, so the source is bound first. After a
// failure no destination is bound, as dst is cleared at the start.
Status BindDestination(DofRenderer& renderer, const ImageDescriptor& dst) {
  renderer.dst = {};
  if (!IsRenderDestination(dst.format)) return Status::kUnsupportedFormat;
  if (SizeOf(dst).Halved().Empty()) return Status::kInvalidArgument;

  // The source is still read after the first pixels have been written.
  const bool in_place = dst.plane[0] == renderer.src.plane[0];
  ImageBuffer& owned = renderer.owned_dst;
  if (IsSemiPlanar420(dst.format) && !in_place) {
    // An empty owned_dst tells Finish that the render went straight into the caller's planes.
    owned.block.Release();
    renderer.dst = dst;
  } else {
    // The buffer is kept while the size is the same, whatever its format was; the label is set
    // below.
    if (owned.Empty() || SizeOf(owned) != SizeOf(dst)) {
      RETURN_IF_ERROR(ImageAlloc(kProcessHeap, SizeOf(dst), renderer.src.format, owned));
    }
    renderer.dst = owned;
  }
  // Chroma keeps the source's order: an NV21 destination of an NV12 source is labelled NV12 here,
  // and Finish exchanges its bytes.
  renderer.dst.format = renderer.src.format;
  return Status::kOk;
}

}  // namespace

void DofRenderer_Init(DofRenderer& renderer, ParallelEngine* pool, const DofSettings& settings) {
  renderer.pool = pool;
  renderer.settings = settings;
}

void DofRenderer_Destroy(DofRenderer* renderer) { delete renderer; }

Status DofRenderer_BindImages(DofRenderer& renderer, const ImageDescriptor& src,
                              const ImageDescriptor& dst) {
  if (!IsRenderSource(src.format)) return Status::kUnsupportedFormat;
  if (SizeOf(src).Halved().Empty()) return Status::kInvalidArgument;
  if (IsPacked24(src.format)) {
    RETURN_IF_ERROR(ImageAlloc(kProcessHeap, SizeOf(src), TD_COLOR_FMT_NV21, renderer.owned_src));
    RETURN_IF_ERROR(ConvertImage(renderer.pool, src, renderer.owned_src));
    renderer.src = renderer.owned_src;
  }
  // Kept apart from renderer.src.format, which is NV21 for a packed source; Fits compares later
  // sources with it.
  renderer.callers_src_format = src.format;
  return DofRenderer_RebindImages(renderer, src, dst);
}

bool DofRenderer_Fits(const DofRenderer& renderer, const ImageDescriptor& src) {
  return src.format == renderer.callers_src_format && SizeOf(src) == SizeOf(renderer.src);
}

Status DofRenderer_RebindImages(DofRenderer& renderer, const ImageDescriptor& src,
                                const ImageDescriptor& dst) {
  // A packed source leaves the NV21 copy from BindImages in place.
  if (IsSemiPlanar420(src.format)) renderer.src = src;
  return BindDestination(renderer, dst);
}

void DofRenderer_SetParams(DofRenderer& renderer, const SpotSettings& spots) {
  // A greatest_area of 250 becomes a fraction of 0.0025, and a brightness of 20 a threshold of
  // 215.
  renderer.spot_limits = {.spot_area_count = spots.least_area,
                          .spot_area_fraction = static_cast<float>(spots.greatest_area / 100000.0),
                          .bright_threshold = spots.brightness + 195,
                          .bright_area_factor = spots.bright_area_factor,
                          .max_aspect = spots.max_aspect,
                          .min_fill = spots.min_fill};
}

// The owned buffer is tested first: it is converted, or just copied if the formats agree.
// Otherwise the pixels are in `dst` already, and at most the chroma order is left to change, in
// place.
Status DofRenderer_Finish(DofRenderer& renderer, const ImageDescriptor& dst) {
  if (!renderer.owned_dst.Empty()) return ConvertImage(renderer.pool, renderer.dst, dst);
  if (dst.format == renderer.dst.format) return Status::kOk;
  return SwapChromaPairs(renderer.pool, kDofBands, ChromaOf(dst));
}

}  // namespace lumiset
