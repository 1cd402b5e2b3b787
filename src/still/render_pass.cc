/*
 * Renders a photo with a blur that depends on the disparity map and a focus point.
 * StillEngine_Render takes the map that the engine holds, or first loads one from the blob, and
 * then prepares or reuses the renderer kept in the engine. A `rendered` flag decides the end:
 * while it is false, through a failure, a flat map or a focus that blurs nothing, the source is
 * converted into the destination instead.
 */
#include "still/render_pass.h"

#include <algorithm>
#include <array>

#include "dof/convert.h"
#include "dof/dof_renderer.h"
#include "filters/percentiles.h"
#include "still/blur_level.h"
#include "still/disparity_blob.h"
#include "still/still_engine.h"

namespace lumiset {
namespace {

// A map whose levels, but for this share at either end, lie closer together than the spread is
// flat, and nothing in it is blurred.
constexpr int kFlatOutlierPerMille = 20;
constexpr int kMinDepthSpread = 5;  // in levels of the map

// The largest disk, in working pixels across, grows with the blur level up to this at the top.
constexpr int kWidestDisk = 35;
constexpr int kNarrowestDisk = 3;
constexpr int kCutOutKernelSize = 17;  // working pixels across

Status LoadMap(StillEngine& engine, std::span<const uint8_t> blob) {
  DisparityView stored;
  RETURN_IF_ERROR(DispBlob_Read(blob, stored));
  DisparityMap& disparity = engine.disparity;
  RETURN_IF_ERROR(disparity.levels.Allocate(kProcessHeap, stored.map.size()));
  // Copied because the stored map lies in the caller's bytes, which need not outlast the call.
  CopyPlane(stored.map, disparity.levels.View());
  disparity.faces = stored.faces;
  MeasureRange(disparity);
  engine.map_ready = true;
  return Status::kOk;
}

bool IsFlat(ConstPlane8 map) {
  const Percentiles range = HistPercentiles(map, kFlatOutlierPerMille);
  // Levels of 40 to 44 are flat and 40 to 45 are not. The zero map that a failed capture leaves is
  // flat too.
  return range.high - range.low < kMinDepthSpread;
}

// The engine keeps only a renderer that is wholly prepared.
Status BindRenderer(StillEngine& engine, const ImageDescriptor& src, const ImageDescriptor& dst) {
  // A fitting renderer keeps its prepared depth, so only the settings and the images are exchanged
  // for another focus.
  if (engine.renderer && DofRenderer_Fits(*engine.renderer, src)) {
    engine.renderer->settings = engine.render;
    return DofRenderer_RebindImages(*engine.renderer, src, dst);
  }
  // The old renderer goes before the new one is built, so after an error none is kept and the next
  // call starts afresh.
  engine.renderer.reset();
  DofRendererOwner renderer(new DofRenderer);
  DofRenderer_Init(*renderer, engine.pool.get(), engine.render);
  RETURN_IF_ERROR(DofRenderer_BindImages(*renderer, src, dst));
  RETURN_IF_ERROR(DofRenderer_Prepare(*renderer, engine.disparity.levels));
  RETURN_IF_ERROR(DofRenderer_NormalizeDepth(*renderer, engine.disparity.levels));
  engine.renderer = std::move(renderer);
  return Status::kOk;
}

Point FocusInMap(const FocusRecord& focus, Size source, Size map) {
  const auto scaled = [](int position, int from, int to) {
    // With a source 4000 wide and a map 800 wide, 3000 becomes 600, and 5000 is held at 3999 and
    // becomes 799. The product is 64 bits wide to keep it from overflowing.
    return static_cast<int>(int64_t{std::clamp(position, 0, from - 1)} * to / from);
  };
  return {scaled(focus.x, source.width, map.width), scaled(focus.y, source.height, map.height)};
}

// Leaves `rendered` false if, seen from this focus, no part of the scene is far enough to blur.
Status RunRenderer(StillEngine& engine, const ImageDescriptor& src, const FocusRecord& focus,
                   const ImageDescriptor& dst, bool& rendered) {
  RETURN_IF_ERROR(BindRenderer(engine, src, dst));
  DofRenderer& renderer = *engine.renderer;
  const ConstPlane8 depth = renderer.norm_depth;
  const int focus_depth = FocusMedian5x5(depth, FocusInMap(focus, SizeOf(src), depth.size()));
  // The top level gives 35 if the engine's maximum allows it, and results below 3 are raised to 3.
  const int radius = std::max(std::min(focus.level, engine.max_level) * kWidestDisk / kTopBlurLevel,
                              kNarrowestDisk);
  const bool cut_out = engine.render.render_mode == kRenderModeCutOut;

  DofRenderer_SetParams(renderer, engine.render.spots);
  RETURN_IF_ERROR(DofRenderer_BuildHighlightMap(renderer));
  if (cut_out) {
    RETURN_IF_ERROR(DofRenderer_BuildLevelMapsAlt(renderer, focus_depth, kCutOutKernelSize));
  } else {
    RETURN_IF_ERROR(DofRenderer_SetupKernels(renderer, radius));
    RETURN_IF_ERROR(DofRenderer_BuildLevelMaps(renderer, focus_depth));
  }
  if (!renderer.level_scale.BlursAnything()) return Status::kOk;

  RETURN_IF_ERROR(cut_out ? DofRenderer_RenderAlt(renderer) : DofRenderer_Render(renderer));
  RETURN_IF_ERROR(DofRenderer_Finish(renderer, dst));
  rendered = true;
  return Status::kOk;
}

}  // namespace

Status ConvertOutput(StillEngine& engine, const ImageDescriptor& src, const ImageDescriptor& dst) {
  return ConvertImage(engine.pool.get(), src, dst);
}

int FocusMedian5x5(ConstPlane8 map, Point centre) {
  const Rect around = Rect::At({centre.x - 2, centre.y - 2}, {5, 5});
  // At a border the window shrinks, to 3 by 3 in a corner. The centre must lie in the map, as
  // FocusInMap sees to, or nothing would be left to sort.
  const ConstPlane8 window = map.Crop(around.Intersect(Rect::Of(map.size())));
  std::array<uint8_t, 25> values;
  CopyPlane(window, Plane8::Packed(values.data(), window.size()));
  const size_t count = window.size().Area();
  std::partial_sort(values.begin(), values.begin() + count / 2 + 1, values.begin() + count);
  // An even count averages the two middle values, rounded up: of 20 values those at 9 and 10, so
  // 60 and 63 give 62. An odd count picks the same value twice.
  return (values[(count - 1) / 2] + values[count / 2] + 1) / 2;
}

Status StillEngine_Render(StillEngine& engine, std::span<const uint8_t> blob,
                          const ImageDescriptor& src, const FocusRecord& focus,
                          const ImageDescriptor& dst) {
  const bool from_blob = engine.mode == StillMode::kRender;
  const bool loads_map = from_blob && engine.disparity.levels.Empty();
  if (!IsWellFormed(src) || !IsWellFormed(dst)) return Status::kInvalidArgument;
  if (loads_map && !blob.data()) return Status::kInvalidArgument;
  if (!from_blob && !engine.map_ready) return Status::kWrongState;

  bool rendered = false;
  const Status status = CatchExceptions([&] {
    // The macro returns from the lambda only, so a blob that cannot be read still leads to the
    // conversion below.
    if (loads_map) RETURN_IF_ERROR(LoadMap(engine, blob));
    if (focus.level < 1 || IsFlat(engine.disparity.levels)) return Status::kOk;
    return RunRenderer(engine, src, focus, dst, rendered);
  });
  if (rendered) return Status::kOk;
  const Status converted = ConvertOutput(engine, src, dst);
  // An earlier error is reported even if the conversion succeeded and the destination holds a
  // picture.
  return status != Status::kOk ? status : converted;
}

}  // namespace lumiset
