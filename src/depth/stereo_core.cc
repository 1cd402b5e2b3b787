/*
 * Turns a rectified pair into level maps, weights and texture in the view of the output planes.
 * Matching and the conversion to levels happen in the rectified main view, in temporary planes;
 * the results are then warped back into the caller's planes. Clipping the raw map and filling
 * holes come last and work on the warped planes. The search plan made at the start and the level
 * range found on the way link these stages.
 */
#include "depth/stereo_core.h"

#include "depth/levels/level_map.h"
#include "depth/levels/near_edges.h"
#include "depth/matching/pipeline.h"
#include "filters/box.h"
#include "imagelib/image.h"
#include "selfrect/warp/homography_warp.h"

namespace lumiset {
namespace {

// Both the matching and the estimate of its memory take their parameters from here, so that the
// two agree on mode and range.
StereoParams ParamsFor(int cost_mode, int disparity_count) {
  return {.mode = static_cast<CostMode>(cost_mode), .range = {0, disparity_count}};
}

bool HaveOneSize(const StereoInput& input, const StereoOutput& output) {
  // For the main luma itself this only tests that it is not empty; the other planes are measured
  // against it.
  const auto fits = [&](auto plane) {
    return !plane.Empty() && plane.size() == input.main_luma.size();
  };
  return fits(input.main_luma) && fits(input.aux_luma) && fits(output.map) &&
         fits(output.weights) && fits(output.map_copy) && fits(output.raw_map) &&
         fits(output.texture);
}

// The results as the rectified main view has them.
struct RectifiedResults {
  Status Allocate(MemContext mem, Size size) {
    RETURN_IF_ERROR(disparity.Allocate(mem, size));
    RETURN_IF_ERROR(weights.Allocate(mem, size));
    RETURN_IF_ERROR(texture.Allocate(mem, size));
    RETURN_IF_ERROR(map.Allocate(mem, size));
    return raw_levels.Allocate(mem, size);
  }

  PlaneBuffer<int16_t> disparity;
  PlaneBuffer<int32_t> weights;
  PlaneBuffer<uint8_t> texture, map, raw_levels;
};

// Repeats the last column into the gap.
void ShiftLeft(ConstPlane8 src, int shift, Plane8 dst) {
  // Moving the auxiliary image left by the shift raises every disparity by as much. With a width
  // of 100 and a shift of 4, columns 4 to 99 go to 0 to 95, and 96 to 99 repeat column 99. The
  // shift must lie between 0 and the width.
  for (int y : src.Rows()) {
    uint8_t* gap = std::copy(src.Row(y) + shift, src.Row(y) + src.width, dst.Row(y));
    std::fill_n(gap, shift, src.At(src.width - 1, y));
  }
}

Status Match(ParallelEngine* pool, MemContext mem, const StereoInput& input, const SearchPlan& plan,
             const RectifiedResults& results) {
  PlaneBuffer<uint8_t> main, aux, scratch;
  for (auto* plane : {&main, &aux, &scratch}) {
    RETURN_IF_ERROR(plane->Allocate(mem, input.main_luma.size()));
  }
  // The scratch plane serves twice: it holds the shifted image until the box filter has read it,
  // and is then lent to the pipeline, which may overwrite it.
  ShiftLeft(input.aux_luma, plan.shift, scratch);
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, input.main_luma, main, 1));
  RETURN_IF_ERROR(BoxFilter_Parallel(pool, scratch, aux, 1));
  return StereoPipeline_Run(pool, mem,
                            {main, aux, input.main_chroma, input.faces, input.face_refine},
                            ParamsFor(input.cost_mode, plan.count),
                            {results.disparity, results.weights, results.texture, scratch});
}

// Pixels that have no source are 0.
template <typename T>
Status StereoCore_WarpBackPlane(ParallelEngine* pool, Plane<T> src, Plane<T> dst,
                                const Homography& homography) {
  const auto describe = [](Plane<T> plane) {
    ImageDescriptor image =
        DescribeImage(sizeof(T) == 1 ? TD_COLOR_FMT_GRAY : TD_COLOR_FMT_32BIT, AsBytes(plane));
    // The descriptor is made from a view in bytes, so the width is set back to pixels. A 32-bit
    // weight travels as one colour pixel, and nearest sampling keeps its four bytes together; it
    // also never averages a level with 0, which means no value.
    image.width = plane.width;
    return image;
  };
  FillPlane(dst, 0);
  return WarpImage_Parallel(pool, describe(src), describe(dst), homography, WarpMode::kNearest);
}

// The map first, and its weights only if that worked.
Status StereoCore_WarpBackMapAndWeight(ParallelEngine* pool, Plane8 src_map, Plane8 dst_map,
                                       Plane<int32_t> src_weights, Plane<int32_t> dst_weights,
                                       const Homography& homography) {
  RETURN_IF_ERROR(StereoCore_WarpBackPlane(pool, src_map, dst_map, homography));
  return StereoCore_WarpBackPlane(pool, src_weights, dst_weights, homography);
}

Status WarpBack(ParallelEngine* pool, const RectifiedResults& results, const Homography& homography,
                const StereoOutput& output) {
  RETURN_IF_ERROR(StereoCore_WarpBackMapAndWeight(pool, results.map, output.map, results.weights,
                                                  output.weights, homography));
  RETURN_IF_ERROR(StereoCore_WarpBackPlane(pool, results.texture, output.texture, homography));
  return StereoCore_WarpBackPlane(pool, results.raw_levels, output.raw_map, homography);
}

// The steps depend on each other's planes: matching fills the disparities and weights, the check
// against the tracked corners gets both, and the level map is made from what it leaves. The
// temporary planes are released on return, before the caller goes on to the later steps.
Status MeasureLevels(ParallelEngine* pool, MemContext mem, const StereoInput& input,
                     const SearchPlan& plan, const StereoOutput& output, MapRange& range) {
  RectifiedResults results;
  RETURN_IF_ERROR(results.Allocate(mem, input.main_luma.size()));
  RETURN_IF_ERROR(Match(pool, mem, input, plan, results));
  DistrustImplausible(results.disparity, plan, input.matches, results.weights);
  RETURN_IF_ERROR(MakeLevelMap(pool, results.disparity, plan, input.face_refine,
                               {results.map, results.raw_levels, results.weights}, range));
  return WarpBack(pool, results, Homography{input.back_homography}, output);
}

}  // namespace

Status StereoCore_Run(ParallelEngine* pool, MemContext mem, const StereoInput& input,
                      StereoOutput& output) {
  if (!HaveOneSize(input, output)) return Status::kInvalidArgument;
  const SearchPlan plan = PlanSearch(input.min_disparity, input.max_disparity);
  // Shift and count are stored before the width is tested, so the caller can read them even after
  // kUnusableScene.
  output.shift = plan.shift;
  output.disparity_count = plan.count;
  if (input.main_luma.width <= plan.count) return Status::kUnusableScene;

  MapRange range;
  RETURN_IF_ERROR(MeasureLevels(pool, mem, input, plan, output, range));
  // The copy must be taken before the holes are filled, since the fill works on output.map in
  // place.
  CopyPlane<uint8_t>(output.map, output.map_copy);
  RETURN_IF_ERROR(ClipRawMap(pool, output.map, plan.count, range, output.raw_map));
  return FillHolesAndWeighEdges(pool, mem, range, output.map, output.weights);
}

size_t DisparityWorkSize(Size size, int cost_mode, int disparity_count) {
  // The pipeline's needs exceed those of every later step.
  constexpr size_t kOwnBytesPerPixel = 11;
  // A default input supplies the step because Match leaves that member at its default as well.
  return StereoPipeline_BufferSize(size, PipelineInput().step,
                                   ParamsFor(cost_mode, disparity_count)) +
         kOwnBytesPerPixel * size.Area();
}

}  // namespace lumiset
