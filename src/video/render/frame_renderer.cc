/*
 * Renders a frame with a blur that follows a depth map. Prepare allocates the planes once. Each
 * frame then turns map levels into strengths and brings these to half the frame's size, where the
 * blurred layer is mixed with the sharp one. The mix is doubled into the output, and the full-size
 * luma is blended in last. The strengths of one frame are kept and mixed into those of the next,
 * so frames must come in order.
 */
#include "video/render/frame_renderer.h"

#include <algorithm>
#include <utility>

#include "imagelib/image.h"
#include "video/render/blur.h"
#include "video/render/compose.h"

namespace lumiset {
namespace {

// The strength up to which a pixel keeps its full detail is this part of the radius, within a
// limit.
constexpr int kSharpRadiusDivisor = 8;
constexpr int kMaxSharpStrength = 50;

// Ample for the few rows of sums in each band that the box filter and the blur need, over the
// wider of the quarter frame and the map.
size_t WorkAreaBytes(Size frame, Size map) {
  // A frame 1920 wide has a quarter width of 480; with a narrower map that gives 256 * (480 + 64)
  // = 139264 bytes.
  constexpr size_t kBytesPerColumn = 256;
  constexpr size_t kSpareColumns = 64;
  const int quarter_width = frame.Halved().Halved().width;
  return kBytesPerColumn * (size_t(std::max(quarter_width, map.width)) + kSpareColumns);
}

}  // namespace

Status FrameRenderer::Prepare(MemContext context, ParallelEngine* pool, Size frame, Size map) {
  context_ = context;
  pool_ = pool;
  frame_size_ = frame;
  RETURN_IF_ERROR(work_area_.Create(context, WorkAreaBytes(frame, map)));
  for (auto* plane : {&raw_, &smoothed_, &strength_})
    RETURN_IF_ERROR(plane->Allocate(context, map));

  const Size half = frame.Halved();
  RETURN_IF_ERROR(VideoResize_BuildTable(context, map, half, resize_table_));
  RETURN_IF_ERROR(half_strength_.Allocate(context, half));
  RETURN_IF_ERROR(half_.Allocate(context, half));
  RETURN_IF_ERROR(blurred_half_.Allocate(context, half));
  RETURN_IF_ERROR(quarter_.Allocate(context, half.Halved()));
  const Size chroma = half.Halved();
  // The two chroma components lie one above the other, hence twice the height.
  RETURN_IF_ERROR(planar_chroma_.Allocate(context, {chroma.width, 2 * chroma.height}));
  return blurred_quarter_.Allocate(context, half.Halved());
}

Status FrameRenderer::AllowInPlace() {
  return luma_copy_.Empty() ? luma_copy_.Allocate(context_, frame_size_) : Status::kOk;
}

void FrameRenderer::NoteSharpFrame() {
  // The zeros count as a previous frame: at a temporal weight of 0.3, a new strength of 100 starts
  // out as 30.
  FillPlane(strength_, 0);
  has_strength_ = true;
}

Status FrameRenderer::Render(const RenderSettings& settings, const DepthEstimate& estimate,
                             int focus, int level, const ImageDescriptor& main,
                             const ImageDescriptor& out) {
  const FocusExtents extents = FocusExtents::Of(estimate, focus);
  RETURN_IF_ERROR(UpdateStrength(settings, estimate.map, extents, level));
  RETURN_IF_ERROR(ResampleStrength());

  RETURN_IF_ERROR(VideoEngine_Downscale(pool_, main, half_, quarter_));
  RETURN_IF_ERROR(VideoEngine_BlurLayers(work_area_.context(), pool_, settings.blur_mode, quarter_,
                                         blurred_quarter_, blurred_half_));
  RETURN_IF_ERROR(VideoCompose_Layers(pool_, half_, blurred_half_, half_strength_, half_));

  ConstPlane8 sharp_luma = LumaOf(main);
  // The doubling below writes the output's luma before the final blend reads the sharp one, so a
  // shared plane is copied aside first.
  if (out.plane[0] == main.plane[0]) {
    CopyPlane(sharp_luma, luma_copy_.View());
    sharp_luma = luma_copy_;
  }
  RETURN_IF_ERROR(VideoEngine_UpsampleToOutput(pool_, half_, planar_chroma_, out));
  // A radius of 200 gives 25; from 400 on the limit of 50 holds.
  const int threshold = std::min(extents.Radius() / kSharpRadiusDivisor, kMaxSharpStrength);
  return VideoCompose_FinalBlend(PoolFor(pool_, SizeOf(out)), kVideoBands, sharp_luma,
                                 half_strength_, threshold, LumaOf(out));
}

Status FrameRenderer::UpdateStrength(const RenderSettings& settings, ConstPlane8 map,
                                     const FocusExtents& extents, int level) {
  LevelTable table =
      VideoEngine_BuildBlurLut(level, extents.Radius(), settings.far_margin, settings.near_margin);
  // Folding the gamma into the table spares a second lookup for each pixel.
  for (uint8_t& strength : table) strength = settings.gamma[strength];

  const MemContext scratch = work_area_.context();
  VideoEngine_StrengthMap(map, raw_, extents, settings.below_focus_cap);
  RETURN_IF_ERROR(VideoMap_BoxSmooth(scratch, pool_, raw_, smoothed_, 1));
  VideoMap_ApplyLut(smoothed_, raw_, table);
  RETURN_IF_ERROR(VideoMap_BoxSmooth(scratch, pool_, raw_, smoothed_, settings.smoothing_radius));
  // Before the first frame, strength_ holds nothing to mix with.
  if (has_strength_) VideoMap_TemporalBlend(smoothed_, strength_, settings.temporal_weight);
  // The older plane becomes scratch for the next frame, which needs the map-sized planes to be
  // alike.
  std::swap(strength_, smoothed_);
  has_strength_ = true;
  return Status::kOk;
}

Status FrameRenderer::ResampleStrength() {
  // A half size of 321 x 240 over a map of 160 x 120 takes the table.
  const bool doubles = half_strength_.size() == Size{2 * strength_.width, 2 * strength_.height};
  ParallelEngine* pool = PoolFor(pool_, half_strength_.size());
  return doubles ? VideoResize_Exact2x(pool, kVideoBands, strength_, half_strength_)
                 : VideoResize_Table(pool, kVideoBands, strength_, half_strength_, resize_table_);
}

}  // namespace lumiset
