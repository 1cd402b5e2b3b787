// The depth-of-field renderer: what is near the focus in depth stays sharp, and the rest becomes a
// weighted mean over a disk that grows with its distance from the focus.
//
//   once:         Init, BindImages, Prepare, NormalizeDepth
//   each render:  RebindImages (but for the first), SetParams, BuildHighlightMap,
//                 SetupKernels, BuildLevelMaps, Render, Finish
//
// The cut-out mode takes BuildLevelMapsAlt and RenderAlt for the three steps before Finish. A step
// may throw for lack of memory. After any failure of a render, the next one works as usual.
#pragma once

#include <optional>

#include "base/arena.h"
#include "dof/blur/disk_kernel.h"
#include "dof/blur/integrals.h"
#include "dof/levels/highlights.h"
#include "dof/levels/level_scale.h"
#include "dof/settings.h"
#include "imagelib/image.h"
#include "parallel/parallel_engine.h"

namespace lumiset {

// The settings whose change makes the highlight map stale.
struct HighlightKey {
  int render_mode;
  int spread;
  int gain;

  bool operator==(const HighlightKey&) const = default;
};

// It serves one source picture and one disparity map.
struct DofRenderer {
  ParallelEngine* pool = nullptr;
  DofSettings settings;
  SpotLimits spot_limits;
  Arena arena;  // for the planes that live no longer than one step

  // Both NV21 or both NV12: the caller's planes where they will do, else the owned ones.
  ImageDescriptor src = {};
  ImageDescriptor dst = {};
  ImageBuffer owned_src;
  ImageBuffer owned_dst;
  uint32_t callers_src_format = 0;

  // Fixed by the preparation. All planes but the first are of the working size.
  PlaneBuffer<uint8_t> norm_depth;
  Percentiles norm_range;
  PlaneBuffer<uint8_t> luma_work;
  PlaneBuffer<ChromaPair> chroma_work;
  PlaneBuffer<uint8_t> region_mask;  // around the edges in depth

  PlaneBuffer<uint8_t> highlight_map;
  std::optional<HighlightKey> highlight_key;

  // Rewritten by every render.
  DiskKernelBank luma_bank;
  DiskKernelBank chroma_bank;
  int luma_level_count = 0;
  LevelScale level_scale;
  PlaneBuffer<uint8_t> level_map;
  PlaneBuffer<uint8_t> blend_mask;  // around the highlights
  IntegralImages integrals;
  PlaneBuffer<uint8_t> luma_out;
  PlaneBuffer<ChromaPair> chroma_out;
};

void DofRenderer_Init(DofRenderer& renderer, ParallelEngine* pool, const DofSettings& settings);

// Releases a renderer that came from `new`, with everything that it owns.
void DofRenderer_Destroy(DofRenderer* renderer);

using DofRendererOwner = Owner<DofRenderer, DofRenderer_Destroy>;

// The formats are those of ConvertImage, else kUnsupportedFormat. The two images may differ in
// size, and may share their planes. A side below 2 gives kInvalidArgument.
Status DofRenderer_BindImages(DofRenderer& renderer, const ImageDescriptor& src,
                              const ImageDescriptor& dst);

// Whether `src` has the size and the format of the first source.
bool DofRenderer_Fits(const DofRenderer& renderer, const ImageDescriptor& src);

// For a source that fits. It is taken to show the same picture, and is not converted again.
Status DofRenderer_RebindImages(DofRenderer& renderer, const ImageDescriptor& src,
                                const ImageDescriptor& dst);

// Makes the working images, at half the source's size unless that is smaller than the map, and the
// region mask. kInvalidArgument without a source, or if a working side would be below 2.
Status DofRenderer_Prepare(DofRenderer& renderer, ConstPlane8 map);

// Spreads the middle 90 % of the map over 112 to 240, in norm_depth.
Status DofRenderer_NormalizeDepth(DofRenderer& renderer, ConstPlane8 map);

void DofRenderer_SetParams(DofRenderer& renderer, const SpotSettings& spots);

// Does nothing while the map is up to date.
Status DofRenderer_BuildHighlightMap(DofRenderer& renderer);

// The largest disk is `radius` working pixels across (made odd, and at least 3), which is its
// radius in a picture of twice the working size. At most 71.
Status DofRenderer_SetupKernels(DofRenderer& renderer, int radius);

// Everything that depends on the focus, a value of norm_depth: the level scale and map, the blend
// mask and the integral images.
Status DofRenderer_BuildLevelMaps(DofRenderer& renderer, int focus);

// Only the level scale and map, as for disks up to `kernel_size` across.
Status DofRenderer_BuildLevelMapsAlt(DofRenderer& renderer, int focus, int kernel_size);

// Blurs at the working size and scales the result to the bound destination. Only if that has the
// source's size and twice the working size does the subject get its full resolution back.
Status DofRenderer_Render(DofRenderer& renderer);

// Shows what is in focus on black, or only black if the sizes are not as just said. Uses up the
// level map.
Status DofRenderer_RenderAlt(DofRenderer& renderer);

// Completes the picture in `dst`, the destination that was bound last.
Status DofRenderer_Finish(DofRenderer& renderer, const ImageDescriptor& dst);

}  // namespace lumiset
