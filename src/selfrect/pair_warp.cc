/*
 * Warps the two images of a pair, each from a temporary copy with a mirrored border wide enough
 * for its homography. Create sizes and fills the copy, and WarpInto then reads it, so Create must
 * have succeeded first.
 */
#include "selfrect/pair_warp.h"

#include "base/saturate.h"
#include "imagelib/image.h"
#include "selfrect/border.h"
#include "selfrect/warp/homography_warp.h"

namespace lumiset {
namespace {

// An image with as much of its mirror image around it as one homography reads.
class MirroredSource {
 public:
  Status Create(MemContext context, const Homography& h, ConstPlane8 luma,
                ConstChromaPlane chroma = {}) {
    homography_ = h;
    margin_ = WarpBorderMargin(luma.size(), WarpBounds(h, luma.size()));
    // Checked before anything is allocated, so an extreme homography cannot ask for a huge border.
    if (margin_ > std::max(luma.width, luma.height)) return Status::kUnusableScene;
    RETURN_IF_ERROR(CopyWithBorder(context, luma, {margin_, margin_}, BorderFill::kMirror, luma_));
    if (chroma.Empty()) return Status::kOk;

    format_ = TD_COLOR_FMT_NV21;
    // Chroma has half the resolution, so half the margin is enough, rounded up: 5 pixels of luma
    // need 3 pairs.
    const int pairs = CeilDiv(margin_, 2);
    return CopyWithBorder(context, chroma, {pairs, pairs}, BorderFill::kMirror, chroma_);
  }

  Status WarpInto(ParallelEngine* pool, Plane8 luma, ChromaPlane chroma = {}) const {
    return WarpImage_Parallel(pool, DescribeImage(format_, luma_, chroma_),
                              DescribeImage(format_, luma, chroma), homography_,
                              WarpMode::kBilinear, {margin_, margin_, margin_, margin_});
  }

 private:
  Homography homography_;
  uint32_t format_ = TD_COLOR_FMT_GRAY;
  int margin_ = 0;
  PaddedPlane<uint8_t> luma_;
  PaddedPlane<ChromaPair> chroma_;
};

}  // namespace

Status Rect_ApplyToPair(ParallelEngine* pool, MemContext context, const PairPlanes& planes,
                        const Homography& main, const Homography& aux) {
  if (planes.main_in.Empty() || planes.aux_in.Empty()) return Status::kInvalidArgument;
  MirroredSource main_source, aux_source;
  RETURN_IF_ERROR(main_source.Create(context, main, planes.main_in, planes.chroma_in));
  // Both copies are made before either warp, so a homography that is refused leaves both outputs
  // untouched. A failure in the second warp still leaves the auxiliary output written.
  RETURN_IF_ERROR(aux_source.Create(context, aux, planes.aux_in));
  RETURN_IF_ERROR(aux_source.WarpInto(pool, planes.aux_out));
  return main_source.WarpInto(pool, planes.main_out, planes.chroma_out);
}

}  // namespace lumiset
