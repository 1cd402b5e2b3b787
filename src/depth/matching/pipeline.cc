/*
 * Runs the whole matcher, from a pair of lumas to full-size planes of disparity, weight, texture
 * and ambiguity. StereoPipeline_Run checks its input, derives a reduced image with its arms and
 * texture, picks a winner for each reduced pixel, and may rescue faces. Only then are the winners
 * cleaned and enlarged, strip by strip. Support and Winners carry the results between the stages,
 * each of which needs the one before it to be complete.
 */
#include "depth/matching/pipeline.h"

#include <cstdlib>

#include "depth/matching/aggregation.h"
#include "depth/matching/cleanup.h"
#include "depth/matching/face_rescue.h"
#include "depth/matching/texture.h"
#include "depth/matching/work_image.h"
#include "filters/strips.h"

namespace lumiset {
namespace {

constexpr int kMaxStep = 4;
constexpr int kLeastSpeckleSize = 48;  // in reduced pixels

bool ArePlanesValid(const PipelineInput& input, const PipelineOutput& output) {
  const Size size = input.main_luma.size();
  const auto fits = [&](auto plane) { return plane.data && plane.size() == size; };
  // Asks for one whole block each way, so that no reduced plane is empty, and for at least 2
  // pixels because chroma is halved.
  return input.step >= 1 && input.step <= kMaxStep &&
         std::min(size.width, size.height) >= std::max(input.step, 2) && input.main_chroma.data &&
         input.main_chroma.size() == size.Halved() && fits(input.main_luma) &&
         fits(input.aux_luma) && fits(output.disparity) && fits(output.weights) &&
         fits(output.texture) && fits(output.ambiguous);
}

bool AreParamsValid(const StereoParams& params) {
  constexpr int kMost = SearchRange::kMaxCount;
  const SearchRange& range = params.range;
  const ArmLimits& arms = params.arms;
  // Other code relies on these bounds. An entry's number has 9 bits in the selection keys, hence
  // 512; disparities up to 1023 pixels, times 16, fit 16 bits; a far length of 89 keeps arms at 88
  // or less, which fit bytes. With tolerances from 1 up, a threshold of one less is not negative.
  return params.mode >= CostMode::kCensus && params.mode <= CostMode::kBoth && range.count >= 1 &&
         range.count <= kMost && range.min >= -kMost && range.min <= kMost &&
         arms.far_tolerance >= 1 && arms.far_tolerance < arms.near_tolerance &&
         arms.near_length >= 1 && arms.near_length < arms.far_length &&
         arms.far_length <= ArmLimits::kMaxFarLength;
}

// The main view at the reduced scale, and what follows from it alone.
struct Support {
  PlaneBuffer<Pixel3> image;
  PlaneBuffer<uint8_t> texture;
  CrossArms arms;
};

Status FindSupport(ParallelEngine* pool, MemContext mem, const PipelineInput& input,
                   const ArmLimits& limits, Support& support) {
  // Drops an incomplete block: 1003 columns at step 4 give 250.
  const Size size = {input.main_luma.width / input.step, input.main_luma.height / input.step};
  RETURN_IF_ERROR(support.image.Allocate(mem, size));
  RETURN_IF_ERROR(support.texture.Allocate(mem, size));
  RETURN_IF_ERROR(support.arms.Allocate(mem, size));
  RETURN_IF_ERROR(
      MakeWorkImage(pool, mem, input.main_luma, input.main_chroma, input.step, support.image));
  RETURN_IF_ERROR(GrowCrossArms(pool, mem, support.image, limits, support.arms));
  // Uses the arms as the edges left them, so it comes before the lengthening below.
  RETURN_IF_ERROR(MeasureTexture(pool, mem, support.image, support.arms, support.texture));
  // A pixel between edges would otherwise be matched on its own cost alone.
  ArmFloorCopy_Rows(support.arms, support.arms, 1, {0, size.height});
  return Status::kOk;
}

Status FindWinners(ParallelEngine* pool, MemContext mem, const PipelineInput& input,
                   const StereoParams& params, const CrossArms& arms, Winners& winners) {
  MatchingCosts costs;
  CostVolume averages;
  RETURN_IF_ERROR(winners.Allocate(mem, arms.size()));
  RETURN_IF_ERROR(costs.Prepare(pool, mem, input.main_luma, input.aux_luma, input.step, params.mode,
                                params.range));
  RETURN_IF_ERROR(averages.Allocate(mem, arms.size(), params.range.count));
  RETURN_IF_ERROR(AverageVerticalFirst(pool, mem, costs, arms, params.arms.Reach(), averages));
  // The averages hold the vertical-first pass, and this one goes over them the other way round.
  // The sink turns each run of sums into winners as it gets it, so `winners` must be allocated by
  // now.
  return SumHorizontalFirst(pool, averages, arms, params.arms.Reach(),
                            [&params, &winners](Point first, Plane<const uint32_t> sums) {
                              StereoSelect_Rows(sums, params.range, first, winners);
                            });
}

Status CleanUp_Rows(const PipelineInput& input, const StereoParams& params, const Winners& winners,
                    Plane<int32_t> scratch, RowRange rows) {
  const int16_t invalid = params.range.Invalid();
  if (!input.face_refine) DisparityFill_Rows(winners, invalid, rows);
  if (params.left_right_max_difference >= 0) {
    StereoLRCheck_Rows(winners, params.range, params.left_right_max_difference, scratch, rows);
  }
  if (params.speckle_max_difference < 0 || params.speckle_size < 1) return Status::kOk;
  // The size is an area, so it shrinks by the square of the step: 64 at step 2 gives 16, which the
  // floor raises to 48.
  const int max_size = std::max(params.speckle_size / (input.step * input.step), kLeastSpeckleSize);
  return StereoSpeckle_Rows(winners, invalid, max_size, params.speckle_max_difference, rows);
}

template <int kStep, typename T>
void ReplicateRows(Plane<T> src, Plane<T> dst, RowRange rows) {
  for (int y : rows) {
    const T* __restrict in = src.Row(y);
    // The first row of each block is built here and the others are copied from it. Different
    // source rows write different output rows, so strips can run side by side.
    T* __restrict out = dst.Row(y * kStep);
    for (int x = 0; x < src.width; ++x) {
      for (int i = 0; i < kStep; ++i) out[x * kStep + i] = in[x];
    }
    std::fill(out + src.width * kStep, out + dst.width, in[src.width - 1]);
    // The last source row also fills the rows past the last whole block: with 1003 rows at step 4,
    // source row 249 covers 996 to 1002.
    const int end = y == src.height - 1 ? dst.height : (y + 1) * kStep;
    for (int copy = y * kStep + 1; copy < end; ++copy) std::copy_n(out, dst.width, dst.Row(copy));
  }
}

void ReplicateUpscalePlanes(const Winners& winners, Plane8 texture, int step,
                            const PipelineOutput& output, RowRange rows) {
  const auto replicate = [&]<typename T>(Plane<T> src, Plane<T> dst) {
    // Indexed by step - 1, which ArePlanesValid keeps within the table. A larger kMaxStep would
    // need the steps in between added here.
    constexpr std::array kByStep = {ReplicateRows<1, T>, ReplicateRows<2, T>, ReplicateRows<3, T>,
                                    ReplicateRows<kMaxStep, T>};
    kByStep[step - 1](src, dst, rows);
  };
  replicate(winners.disparity, output.disparity);
  replicate(winners.weights, output.weights);
  replicate(texture, output.texture);
  replicate(winners.ambiguous, output.ambiguous);
}

}  // namespace

Status StereoPipeline_Run(ParallelEngine* pool, MemContext mem, const PipelineInput& input,
                          const StereoParams& params, const PipelineOutput& output) {
  // Comes first because later code divides by the step and indexes a table with it.
  if (!ArePlanesValid(input, output) || !AreParamsValid(params)) return Status::kInvalidArgument;
  if (input.main_luma.width <= params.range.count) return Status::kUnusableScene;

  Support support;
  Winners winners;
  RETURN_IF_ERROR(FindSupport(pool, mem, input, params.arms, support));
  RETURN_IF_ERROR(FindWinners(pool, mem, input, params, support.arms, winners));
  if (input.face_refine) {
    RETURN_IF_ERROR(
        RescueFaces(pool, mem, input.faces, input.step, support.image, params.range, winners));
  }
  return ForEachStripWithScratch<int32_t>(
      pool, BandsFor(pool, kMatchingBands, support.image.height), {support.image.width, 2},
      [&](RowRange rows, Plane<int32_t> scratch) {
        // The outputs are copies, so a strip's rows must be cleaned before they are enlarged.
        RETURN_IF_ERROR(CleanUp_Rows(input, params, winners, scratch, rows));
        ReplicateUpscalePlanes(winners, support.texture, input.step, output, rows);
        return Status::kOk;
      });
}

size_t StereoPipeline_BufferSize(Size size, int step, const StereoParams& params) {
  constexpr size_t kSlackBytes = 4 << 20;
  const Size reduced = {size.width / step, size.height / step};
  const size_t planes = (step == 1 ? 22 : 30) * reduced.Area();
  const size_t volume = std::max(params.range.count, 0) * reduced.Area();

  // kBoth differs from either single mode, so it counts both kinds, 5 bytes an entry.
  const size_t census_bytes = params.mode != CostMode::kAbsoluteDifference ? 4 : 0;
  const size_t derivative_bytes = params.mode != CostMode::kCensus ? 1 : 0;
  const size_t features = (census_bytes + derivative_bytes) *
                          Size{2 * size.width + params.range.Max(), reduced.height}.Area();

  // For whichever stage needs most at a time.
  const size_t passing = std::max(4 * (Size{size.width + 1, size.height + 1}.Area() + size.Area()),
                                  9 * reduced.Area());
  // For 1280 by 960 at step 2, with kCensus and disparities 0 to 63, this is 9216000 + 19660800 +
  // 5036160 + 9839364 + 4194304 = 47946628 bytes.
  return planes + volume + features + passing + kSlackBytes;
}

}  // namespace lumiset
