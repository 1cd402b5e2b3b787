/*
 * Aligns the two views of a pair and has them matched, with all working memory taken from one
 * arena. The alignment is estimated from the main luma and a centred window of the auxiliary view,
 * dropped if it cannot be inverted or its disparities are out of range, and applied to copies of
 * the pair. The stereo core then gets the copies together with the inverse of the main view's
 * warp. The same window is cut before and after the warp, so that both lumas have the main view's
 * size.
 */
#include "still/capture/depth_stage.h"

#include <algorithm>

#include "base/arena.h"
#include "selfrect/estimate.h"
#include "selfrect/pair_warp.h"

namespace lumiset {
namespace {

constexpr int kMaxDisparity = 128;
constexpr size_t kSpareBytes = 4 << 20;

// The aligned copies take one byte for each luma pixel and half a byte per main pixel for chroma:
// a 640x480 main view with a 680x500 auxiliary one needs 460800 + 340000 bytes. Rectification and
// matching follow each other, so only the larger of their needs is added.
size_t WorkSize(const WorkingPair& pair, int cost_mode) {
  const Size size = pair.main_luma.size();
  const size_t aligned_pair = size.Area() * 3 / 2 + pair.aux_luma.size().Area();
  const size_t steps = std::max(Rect_WorkSize(pair.aux_luma.size(), /*with_chroma=*/true),
                                DisparityWorkSize(size, cost_mode, kMaxDisparity));
  return aligned_pair + steps + kSpareBytes;
}

// The part of the auxiliary view that shows what the main view does.
Rect AuxWindow(const WorkingPair& pair) {
  const Size size = pair.main_luma.size();
  return Rect::At(
      {(pair.aux_luma.width - size.width) / 2, (pair.aux_luma.height - size.height) / 2}, size);
}

// The two disparities are taken in either order. For a 640x480 view, a range that reaches beyond
// -640 or 640 is refused.
bool IsPlausible(const SelfRectification& found, Size size) {
  const int limit = std::max(size.width, size.height);
  return std::min(found.min_disparity, found.max_disparity) >= -limit &&
         std::max(found.min_disparity, found.max_disparity) <= limit;
}

template <typename T>
Status Duplicate(MemContext context, const PlaneBuffer<T>& src, PlaneBuffer<T>& dst) {
  RETURN_IF_ERROR(dst.Allocate(context, src.size()));
  CopyPlane(src, dst);
  return Status::kOk;
}

Status AlignPair(ParallelEngine* pool, MemContext context, const WorkingPair& pair,
                 const SelfRectification& found, WorkingPair& aligned) {
  // The warps leave some pixels along the edges unwritten.
  RETURN_IF_ERROR(Duplicate(context, pair.main_luma, aligned.main_luma));
  RETURN_IF_ERROR(Duplicate(context, pair.main_chroma, aligned.main_chroma));
  RETURN_IF_ERROR(Duplicate(context, pair.aux_luma, aligned.aux_luma));

  // The estimate was made on the window, and the warp is of the whole view.
  const Rect window = AuxWindow(pair);
  // Read from the right: a point of the whole view is moved into the window's coordinates, warped,
  // and moved back. With a window at (20, 10), the point (20, 10) enters the estimate as (0, 0).
  // The main view was not cut, so its homography is used as it is.
  const Homography aux = Homography::Translation(window.left, window.top) * found.aux *
                         Homography::Translation(-window.left, -window.top);
  const PairPlanes planes = {.main_in = pair.main_luma,
                             .main_out = aligned.main_luma,
                             .aux_in = pair.aux_luma,
                             .aux_out = aligned.aux_luma,
                             .chroma_in = pair.main_chroma,
                             .chroma_out = aligned.main_chroma};
  return Rect_ApplyToPair(pool, context, planes, found.main, aux);
}

}  // namespace

Status DepthStage(const DepthStageSettings& settings, const WorkingPair& pair,
                  StereoOutput& output) {
  // Declared before the planes that are allocated from it, so that it is destroyed after them.
  Arena arena;
  RETURN_IF_ERROR(arena.Create(kProcessHeap, WorkSize(pair, settings.cost_mode)));
  const Rect window = AuxWindow(pair);

  SelfRectification found;
  RETURN_IF_ERROR(Rect_Estimate(settings.rectify_pool, arena.context(), pair.main_luma,
                                pair.aux_luma.Crop(window), kMaxDisparity, settings.focal_length,
                                found));
  const std::optional<Homography> back = Inverse(found.main);
  if (!back || !IsPlausible(found, window.size())) return Status::kUnusableScene;

  WorkingPair aligned;
  RETURN_IF_ERROR(AlignPair(settings.rectify_pool, arena.context(), pair, found, aligned));

  const StereoInput input = {.main_luma = aligned.main_luma,
                             .aux_luma = aligned.aux_luma.Crop(window),
                             .main_chroma = aligned.main_chroma,
                             .faces = settings.faces,
                             .face_refine = settings.face_refine,
                             .cost_mode = settings.cost_mode,
                             .matches = found.matches,
                             .min_disparity = found.min_disparity,
                             .max_disparity = found.max_disparity,
                             .back_homography = back->elements};
  return StereoCore_Run(settings.match_pool, arena.context(), input, output);
}

}  // namespace lumiset
