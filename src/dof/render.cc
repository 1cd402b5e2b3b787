// The two render drivers.
#include "base/saturate.h"
#include "dof/blur/layer_blend.h"
#include "dof/compose/grain.h"
#include "dof/compose/transition.h"
#include "dof/dof_renderer.h"
#include "filters/blend.h"
#include "filters/box.h"
#include "filters/masked_median.h"
#include "filters/masks.h"
#include "filters/morphology.h"
#include "filters/resize.h"
#include "filters/upscale.h"

namespace lumiset {
namespace {

// Only the first plane of each image is tested, so whoever binds an image must set its chroma
// along with its luma.
bool IsBound(const DofRenderer& renderer) { return renderer.src.plane[0] && renderer.dst.plane[0]; }

// Whether the source's own pixels can be mixed into the destination, by a plane of the working
// size.
bool ComposesAtFullSize(const DofRenderer& renderer) {
  // Both tests are needed: equal sizes let source and destination pixels pair up one to one, and
  // the factor of two lets maps of the working size be enlarged to match them.
  const Size size = SizeOf(renderer.dst);
  return size == SizeOf(renderer.src) && IsTwice(size, renderer.luma_out.size());
}

// The blur, the return of sharp pixels and the cut-out's threshold all take their step from here,
// so they agree on where one level ends and the next begins.
float LumaStep(const DofRenderer& renderer) {
  return renderer.level_scale.Step(renderer.luma_level_count);
}

// The table-driven forms serve rows whose stride is a multiple of four bytes.
template <typename T>
bool TakesTables(Plane<T> plane) {
  return plane.stride % 4 == 0;
}

// Chooses among four kernels by two independent questions: whether the output stride suits the
// table-driven forms, and whether the settings confine the blend to the mask. Writes luma_out,
// which the later stages then modify or enlarge.
Status BlurLuma(DofRenderer& renderer, ConstPlane8 flatness) {
  ParallelEngine* pool = renderer.pool;
  const BlendLevels levels = {renderer.level_map, flatness, renderer.level_scale.base,
                              LumaStep(renderer)};
  const LumaLayers layers = {renderer.luma_work, renderer.luma_bank, renderer.integrals.luma};
  const Plane8 out = renderer.luma_out, mask = renderer.blend_mask;
  if (!TakesTables(out)) {
    return renderer.settings.MasksTheBlend()
               ? DofLayer_BlendLevelsMasked_Parallel(pool, levels, layers, mask, out)
               : DofLayer_BlendLevels_Parallel(pool, levels, layers, out);
  }
  // The tables are built only on this path, since the forms above take none. They depend on the
  // bank, so they are made anew for each render.
  KernelOffsetTables tables;
  DofLayer_KernelOffsetTables(renderer.luma_bank, renderer.luma_level_count, tables);
  return renderer.settings.MasksTheBlend()
             ? DofLayer_BlendLevelsLutMasked_Parallel(pool, levels, layers, tables, mask, out)
             : DofLayer_BlendLevelsLut_Parallel(pool, levels, layers, tables, out);
}

// Follows BlurLuma, but without a masked form. The level map, flatness and base are the same as
// for luma, while the step is derived from the size of the chroma bank, which may hold a different
// number of layers.
Status BlurChroma(DofRenderer& renderer, ConstPlane8 flatness) {
  const LevelScale& scale = renderer.level_scale;
  const int layer_count = static_cast<int>(renderer.chroma_bank.size());
  const BlendLevels levels = {renderer.level_map, flatness, scale.base,
                              scale.Step(layer_count + 1)};
  const ChromaLayers layers = {renderer.chroma_work, renderer.chroma_bank,
                               renderer.integrals.chroma};
  const ChromaPlane out = renderer.chroma_out;
  if (!TakesTables(out)) {
    return DofLayer_BlendChroma_Parallel(renderer.pool, levels, layers, out);
  }
  KernelOffsetTables tables;
  DofLayer_KernelOffsetTables(renderer.chroma_bank, layer_count, tables);
  return DofLayer_BlendChromaLut_Parallel(renderer.pool, levels, layers, tables, out);
}

Status BlurWorkingImages(DofRenderer& renderer) {
  const ConstPlane8 levels = renderer.level_map;
  PlaneBuffer<uint8_t> flatness;
  // One flatness entry stands for four columns of a row, rounded up so that a partial group at the
  // right edge has its own: 10 columns need 3 entries. Rows are not grouped.
  RETURN_IF_ERROR(
      flatness.Allocate(renderer.arena.context(), {CeilDiv(levels.width, 4), levels.height}));
  // Flatness must be complete before either blur starts, because both read it. It is computed once
  // and shared.
  RETURN_IF_ERROR(DofLayer_LevelFlatness_Parallel(renderer.pool, kDofBands, levels, flatness));
  RETURN_IF_ERROR(BlurLuma(renderer, flatness));
  return BlurChroma(renderer, flatness);
}

// Finds the band where the levels change near the focus, by comparing a shrunken and a grown copy
// of the level map, and applies a small Gaussian to the blurred luma there. It has to run after
// BlurLuma, whose output it changes, and before the enlargement. Chroma is left as it is.
Status SoftenFocusOutline(DofRenderer& renderer) {
  ParallelEngine* pool = renderer.pool;
  const ConstPlane8 levels = renderer.level_map;
  PlaneBuffer<uint8_t> a, b, outline;
  RETURN_IF_ERROR(AllocatePlanes(renderer.arena.context(), levels.size(), a, b, outline));
  RETURN_IF_ERROR(MinFilter7x7_Parallel(pool, kDofBands, levels, a));
  RETURN_IF_ERROR(MaxFilter3x3_Parallel(pool, kDofBands, levels, b));
  RETURN_IF_ERROR(DofLayer_TransitionMask_Parallel(pool, a, b, outline, renderer.level_scale.base));
  // From here the two scratch planes change roles: `a` becomes the widened outline and `b` the
  // unfiltered luma. Their earlier contents have been used up by the transition mask.
  RETURN_IF_ERROR(MaxFilter3x3_Parallel(pool, kDofBands, outline, a));
  // The Gaussian reads neighbouring pixels, so it needs an untouched copy as its input while it
  // writes to luma_out.
  RETURN_IF_ERROR(CopyPlane_Parallel(pool, renderer.luma_out, b));
  return DofLayer_MaskedGaussian3x3_Parallel(pool, kDofFineBands, b, renderer.luma_out, a);
}

Status ScaleToDestination(DofRenderer& renderer) {
  ParallelEngine* pool = renderer.pool;
  const Plane8 luma = LumaOf(renderer.dst);
  const ChromaPlane chroma = ChromaOf(renderer.dst);
  RETURN_IF_ERROR(Rescale(pool, renderer.luma_out, luma));
  // The luma sizes decide for chroma too. The exact doubling has a kernel of its own; other ratios
  // go through the general bilinear resize.
  if (IsTwice(luma.size(), renderer.luma_out.size())) {
    return Upscale2xLinearUV_Parallel(pool, kDofBands, renderer.chroma_out, chroma);
  }
  return ResizeBilinear_Parallel(pool, kDofBands, renderer.chroma_out, chroma);
}

// Two box filters in a row give a softer ramp between levels than one would. The caller keeps
// `smooth`, still at the working size; the intermediate plane is dropped on return.
Status SmoothLevels(DofRenderer& renderer, PlaneBuffer<uint8_t>& smooth) {
  PlaneBuffer<uint8_t> once;
  RETURN_IF_ERROR(
      AllocatePlanes(renderer.arena.context(), renderer.level_map.size(), smooth, once));
  RETURN_IF_ERROR(BoxFilter_Parallel(renderer.pool, renderer.level_map, once, 2));
  return BoxFilter_Parallel(renderer.pool, once, smooth, 1);
}

// Along the edges in depth, the enlargement has made the working pixels into visible steps.
Status RoundOffDepthEdges(DofRenderer& renderer) {
  const Plane8 luma = LumaOf(renderer.dst);
  PlaneBuffer<uint8_t> stepped;
  RETURN_IF_ERROR(stepped.Allocate(renderer.arena.context(), luma.size()));
  // The median needs the unmodified neighbours of each pixel, so it reads this copy and writes its
  // result back into the destination.
  RETURN_IF_ERROR(CopyPlane_Parallel(renderer.pool, luma, stepped));
  return MaskedMedianHalfRes_Parallel(renderer.pool, kDofFineBands, stepped, luma,
                                      renderer.region_mask, 3);
}

// Finishes the luma when the destination matches the source. The order matters: sharp pixels come
// back first, the median then evens out the depth edges, and grain goes on last, since a later
// median would wear it away.
Status ComposeAtFullSize(DofRenderer& renderer) {
  const ConstPlane8 sharp = LumaOf(renderer.src);
  const Plane8 out = LumaOf(renderer.dst);
  const int base = renderer.level_scale.base;
  PlaneBuffer<uint8_t> levels;
  RETURN_IF_ERROR(SmoothLevels(renderer, levels));
  // The smoothed levels are used instead of the raw map, so the change from sharp to blurred
  // follows a ramp and not the steps of the map.
  RETURN_IF_ERROR(DofLayer_RestoreSharp_Parallel(renderer.pool, kDofBands, sharp, levels, base,
                                                 LumaStep(renderer), out));
  RETURN_IF_ERROR(RoundOffDepthEdges(renderer));
  const GrainInputs grain = {sharp, levels, renderer.region_mask, base,
                             renderer.settings.prepare_option == kPrepareFine};
  return GrainFilter(renderer.arena.context(), renderer.pool, renderer.settings.grain, grain, out);
}

}  // namespace

// Runs the stages in their fixed order: blur at the working size, soften the outline, enlarge,
// then finish at full size where the sizes allow. A failing stage ends the render at once, and the
// destination may then be partly written.
Status DofRenderer_Render(DofRenderer& renderer) {
  if (!IsBound(renderer)) return Status::kInvalidArgument;
  RETURN_IF_ERROR(BlurWorkingImages(renderer));
  RETURN_IF_ERROR(SoftenFocusOutline(renderer));
  RETURN_IF_ERROR(ScaleToDestination(renderer));
  if (ComposesAtFullSize(renderer)) return ComposeAtFullSize(renderer);

  const Size size = SizeOf(renderer.dst);
  // Reached when the full-size composition was ruled out. With equal source and destination, that
  // means the working planes are not half as large; if they are not the same size either, the luma
  // was enlarged by an uneven ratio and its edges still need rounding. Working at full size
  // enlarges nothing, so it is left alone.
  const bool has_odd_side = size == SizeOf(renderer.src) && size != renderer.luma_out.size();
  return has_odd_side ? RoundOffDepthEdges(renderer) : Status::kOk;
}

// Shows the part in focus on black. It does no blurring and needs only the level map and the
// source.
Status DofRenderer_RenderAlt(DofRenderer& renderer) {
  if (!IsBound(renderer)) return Status::kInvalidArgument;
  ParallelEngine* pool = renderer.pool;
  const Plane8 luma = LumaOf(renderer.dst);
  const ChromaPlane chroma = ChromaOf(renderer.dst);
  // Luma 0 with both chroma values at the neutral 128 is black. If the sizes do not permit mixing
  // in the source, this black picture is the result, with kOk.
  FillPlane(luma, 0);
  FillPlane(chroma, {128, 128});
  if (!ComposesAtFullSize(renderer)) return Status::kOk;

  // The cut lies the chosen number of level steps above the base: with base 10, step 20 and factor
  // 1.5 it is 20 * 1.5 + 10 = 40.
  const int threshold = Saturate<int>(LumaStep(renderer) * renderer.settings.alt_threshold_factor +
                                      static_cast<float>(renderer.level_scale.base));
  PlaneBuffer<uint8_t> in_focus;
  RETURN_IF_ERROR(in_focus.Allocate(renderer.arena.context(), luma.size()));
  // Works in place: from here on level_map holds the mask and no longer the levels, so anything
  // that needs the levels has to run earlier.
  RETURN_IF_ERROR(
      ThresholdBelow(pool, kDofBands, renderer.level_map, renderer.level_map, threshold));
  // Bilinear enlargement gives the mask intermediate values along its border, so the cut-out fades
  // into the black instead of ending in steps.
  RETURN_IF_ERROR(Upscale2xBilinear_Parallel(pool, kDofBands, renderer.level_map, in_focus));
  RETURN_IF_ERROR(BlendByMask(pool, kDofBands, luma, LumaOf(renderer.src), luma, in_focus));
  return BlendChromaByMask(pool, kDofBands, chroma, ChromaOf(renderer.src), chroma, in_focus);
}

}  // namespace lumiset
