// What the renderer derives from the focus and the strength of the blur.
#include "dof/dof_renderer.h"
#include "dof/levels/level_map.h"
#include "dof/levels/weights.h"
#include "filters/box.h"

namespace lumiset {
namespace {

// The radius of the largest luma disk, and with it the number of blurred layers.
int LevelCountFor(int kernel_size) { return std::max(kernel_size, 3) / 2; }

// The integrals must be allocated first, since their stride and margin are read here. A margin of
// 12 passes a size of 25 to the bank and sets 12 luma layers.
void DofRenderer_BuildLumaBank(DofRenderer& renderer) {
  const Integrals<1>& integrals = renderer.integrals.luma;
  DiskKernelBank_Build(integrals.Stride(), 2 * integrals.margin + 1, renderer.luma_bank);
  renderer.luma_level_count = integrals.margin;
}

void DofRenderer_BuildChromaBank(DofRenderer& renderer) {
  const Integrals<2>& integrals = renderer.integrals.chroma;
  DiskKernelBank_Build(integrals.Stride(), 2 * integrals.margin + 1, renderer.chroma_bank);
}

// Writes the levels to the renderer's own plane and the other two to arena planes of the same
// size. `luma_level_count` must be set by now, because the smoothing radii depend on it.
Status BuildLevelPlanes(DofRenderer& renderer, int focus, PlaneBuffer<uint8_t>& near,
                        PlaneBuffer<uint8_t>& closeness) {
  const MemContext context = renderer.arena.context();
  RETURN_IF_ERROR(AllocatePlanes(context, renderer.level_map.size(), near, closeness));
  renderer.level_scale = ComputeLevelScale(renderer.norm_range, focus, renderer.settings);
  const LevelMapInputs in = {.depth = renderer.norm_depth,
                             .region_mask = renderer.region_mask,
                             .scale = renderer.level_scale,
                             .layer_count = renderer.luma_level_count,
                             .halve_step = renderer.settings.prepare_option == kPrepareFine};
  return DofRenderer_ComputeLevelMap(context, renderer.pool, in,
                                     {renderer.level_map, near, closeness});
}

}  // namespace

// The argument is halved for the luma layers and halved again for chroma, with at least one of
// each: 25 gives 12 and 6, while 3 gives 1 and 1.
Status DofRenderer_SetupKernels(DofRenderer& renderer, int radius) {
  const int luma_count = LevelCountFor(radius);
  const int chroma_count = std::max(luma_count / 2, 1);
  RETURN_IF_ERROR(renderer.integrals.Allocate(renderer.luma_work.size(), luma_count, chroma_count));
  DofRenderer_BuildLumaBank(renderer);
  DofRenderer_BuildChromaBank(renderer);
  return Status::kOk;
}

Status DofRenderer_BuildLevelMaps(DofRenderer& renderer, int focus) {
  ParallelEngine* pool = renderer.pool;
  const MemContext context = renderer.arena.context();
  PlaneBuffer<uint8_t> near, closeness, heavy;
  PlaneBuffer<int16_t> weights;
  RETURN_IF_ERROR(BuildLevelPlanes(renderer, focus, near, closeness));
  RETURN_IF_ERROR(AllocatePlanes(context, near.size(), weights, heavy));
  // The area of the bank's last kernel sets the cap on the weights, so DofRenderer_SetupKernels
  // must have run.
  RETURN_IF_ERROR(DofLayer_WeightTable_Parallel(pool, {near, renderer.highlight_map, closeness},
                                                renderer.luma_bank.back()->area, weights, heavy));
  if (renderer.settings.MasksTheBlend()) {
    // The radius is the layer count, so the mask reaches as far around a heavy pixel as the
    // largest luma disk does.
    RETURN_IF_ERROR(
        BoxFilter_Parallel(pool, heavy, renderer.blend_mask, renderer.luma_level_count));
  }
  return DofRenderer_BuildIntegrals(context, pool, renderer.luma_work, renderer.chroma_work,
                                    weights, renderer.integrals);
}

// Stops at the level plane and its scale: no weights, blend mask or integrals are made, and `near`
// and `closeness` are dropped on return. The layer count comes straight from the kernel size, so
// no kernel bank is needed.
Status DofRenderer_BuildLevelMapsAlt(DofRenderer& renderer, int focus, int kernel_size) {
  renderer.luma_level_count = LevelCountFor(kernel_size);
  PlaneBuffer<uint8_t> near, closeness;
  return BuildLevelPlanes(renderer, focus, near, closeness);
}

}  // namespace lumiset
