// What the renderer derives from its source and its map, whatever the focus.
#include <opencv2/imgproc.hpp>

#include "base/mat_plane.h"
#include "base/saturate.h"
#include "dof/dof_renderer.h"
#include "filters/box.h"
#include "filters/canny.h"
#include "filters/downscale.h"
#include "filters/gaussian.h"
#include "filters/masks.h"

namespace lumiset {
namespace {

// Depths are stretched to a range of 128 steps, in which larger means farther.
constexpr int kNearestDepth = 112;
constexpr int kFarthestDepth = 240;

Size WorkingSize(Size source, Size map, bool full_size) {
  // A 4000x3000 source with a 640x480 map is worked on at 2000x1500. A source smaller than the map
  // on either side keeps its size.
  const bool halve = !full_size && source.width >= map.width && source.height >= map.height;
  return halve ? source.Halved() : source;
}

Status AllocateWorkingPlanes(DofRenderer& renderer, Size size) {
  // Chroma is held at half the luma size. These planes come from the process heap, as the arena
  // does not exist yet: its size is computed from `luma_work`.
  RETURN_IF_ERROR(
      AllocatePlanes(kProcessHeap, size.Halved(), renderer.chroma_work, renderer.chroma_out));
  return AllocatePlanes(kProcessHeap, size, renderer.luma_work, renderer.luma_out,
                        renderer.level_map, renderer.highlight_map, renderer.region_mask,
                        renderer.blend_mask);
}

// Room for the hungriest step: the level maps at the working size, the edge detector at the map's,
// or the grain at the source's. Pages that no step touches cost nothing.
Status DofRenderer_CreateArena(DofRenderer& renderer, Size map) {
  // With a million working pixels, 100,000 in the map and 4 million in the source, the sums below
  // are 7.8 and 9 million bytes, so the grain decides.
  const size_t work = renderer.luma_work.size().Area();
  const size_t source = SizeOf(renderer.src).Area();
  constexpr size_t kSlackBytes = 4 << 20;
  const size_t bytes = std::max(7 * work + 8 * map.Area(), work + 2 * source) + kSlackBytes;
  return renderer.arena.Create(kProcessHeap, bytes);
}

Status PreBlurSource(DofRenderer& renderer) {
  constexpr std::array kBlurs = {Gaussian3x3_Parallel, Gaussian5x5_Parallel, Gaussian7x7_Parallel};
  const int choice = renderer.settings.pre_blur;
  // Choices 1, 2 and 3 select the 3x3, 5x5 and 7x7 filter; other values leave the source as it is.
  if (choice < 1 || choice > 3) return Status::kOk;
  const Plane8 luma = LumaOf(renderer.src);
  PlaneBuffer<uint8_t> blurred;
  RETURN_IF_ERROR(blurred.Allocate(renderer.arena.context(), luma.size()));
  RETURN_IF_ERROR(kBlurs[choice - 1](renderer.pool, kDofBands, luma, blurred));
  // This overwrites the source's own luma, so a second run on the same image blurs it further. The
  // working images have to be made afterwards to show the blur.
  return CopyPlane_Parallel(renderer.pool, blurred, luma);
}

template <typename T>
void ResizeByArea(Plane<T> src, Plane<T> dst) {
  // `out` already has the size and type of the result, so cv::resize writes into the plane's
  // memory instead of allocating its own.
  cv::Mat out = MatOf(dst);
  cv::resize(MatOf(src), out, out.size(), 0, 0, cv::INTER_AREA);
}

Status MakeWorkingImages(DofRenderer& renderer) {
  const Plane8 luma = LumaOf(renderer.src);
  const ChromaPlane chroma = ChromaOf(renderer.src);
  // A source 641 pixels wide is not exactly twice its halved width, and so takes the area resize
  // below.
  if (IsTwice(luma.size(), renderer.luma_work.size())) {
    RETURN_IF_ERROR(Downscale2xMean_Parallel(renderer.pool, kDofBands, luma, renderer.luma_work));
    return Downscale2xMeanUV_Parallel(renderer.pool, kDofBands, chroma, renderer.chroma_work);
  }
  if (luma.size() == renderer.luma_work.size()) {
    CopyPlane(luma, renderer.luma_work.View());
    CopyPlane(chroma, renderer.chroma_work.View());
  } else {
    ResizeByArea(luma, renderer.luma_work.View());
    ResizeByArea(chroma, renderer.chroma_work.View());
  }
  return Status::kOk;
}

// The edges of the map, widened and feathered.
Status MakeRegionMask(DofRenderer& renderer, ConstPlane8 map) {
  ParallelEngine* pool = renderer.pool;
  const MemContext context = renderer.arena.context();
  const Plane8 mask = renderer.region_mask;
  PlaneBuffer<uint8_t> edges, widened;
  RETURN_IF_ERROR(edges.Allocate(context, map.size()));
  RETURN_IF_ERROR(CannyEdges_Parallel(context, pool, 4, map, edges, GradientNorm::kL1, 10, 30));
  // Interpolation leaves grey edge pixels. The steps below spread them by a pixel, set what is not
  // 0 to 255, and blur once more for the feather.
  RETURN_IF_ERROR(Rescale(pool, edges, mask));
  RETURN_IF_ERROR(widened.Allocate(context, mask.size()));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, mask, widened, 1));
  RETURN_IF_ERROR(BinarizeNonZero(pool, kDofBands, widened));
  return BoxFilter_Parallel(pool, widened, mask, 1);
}

ByteTable NormalizingTable(Percentiles range) {
  ByteTable table;
  table.fill(kNearestDepth);
  // For a range of 20 to 84 the scale is 2, so 52 becomes 2 * 32 + 112 = 176. If both ends are
  // equal the loop does not run, and nothing is divided by zero.
  for (int value = range.low + 1; value < range.high; ++value) {
    const float scale =
        float{kFarthestDepth - kNearestDepth} / static_cast<float>(range.high - range.low);
    table[value] = ClampToByte(scale * static_cast<float>(value - range.low) + kNearestDepth);
  }
  std::fill(table.begin() + range.high, table.end(), kFarthestDepth);
  return table;
}

}  // namespace

Status DofRenderer_Prepare(DofRenderer& renderer, ConstPlane8 map) {
  const Size size = WorkingSize(SizeOf(renderer.src), map.size(), renderer.settings.full_size_work);
  // The chroma planes get the halved size, so that must not be empty either.
  if (size.Halved().Empty() || map.Empty()) return Status::kInvalidArgument;
  RETURN_IF_ERROR(AllocateWorkingPlanes(renderer, size));
  RETURN_IF_ERROR(DofRenderer_CreateArena(renderer, map.size()));
  RETURN_IF_ERROR(PreBlurSource(renderer));
  RETURN_IF_ERROR(MakeWorkingImages(renderer));
  return MakeRegionMask(renderer, map);
}

Status DofRenderer_NormalizeDepth(DofRenderer& renderer, ConstPlane8 map) {
  RETURN_IF_ERROR(renderer.norm_depth.Allocate(kProcessHeap, map.size()));
  const ByteTable table = NormalizingTable(HistPercentiles(map, 50));
  RETURN_IF_ERROR(MapThroughTable(renderer.pool, map, table, renderer.norm_depth));
  // Measured again on the normalised plane, because ComputeLevelScale compares this range with a
  // focus in normalised depth.
  renderer.norm_range = HistPercentiles(renderer.norm_depth, 20);
  return Status::kOk;
}

Status DofRenderer_BuildHighlightMap(DofRenderer& renderer) {
  const DofSettings& settings = renderer.settings;
  const HighlightKey key = {settings.render_mode, settings.highlight_spread,
                            settings.highlight_gain};
  if (renderer.highlight_key == key) return Status::kOk;
  // The key is dropped before the map is overwritten, so after a failure below the next call
  // rebuilds the map instead of trusting a half-made one.
  renderer.highlight_key.reset();
  RETURN_IF_ERROR(Highlight_RemapLuma(renderer.pool, renderer.luma_work, key.spread, key.gain,
                                      renderer.highlight_map));
  if (settings.spot_option) {
    // The keep level of 0 erases the highlights that are not spots.
    RETURN_IF_ERROR(Highlight_SelectSpots(renderer.arena.context(), renderer.pool,
                                          renderer.luma_work, renderer.spot_limits, 0,
                                          renderer.highlight_map));
  }
  renderer.highlight_key = key;
  return Status::kOk;
}

}  // namespace lumiset
