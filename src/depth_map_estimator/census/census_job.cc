/*
 * Computes a disparity map from a grey pair and the main image's colours. RunJob is the common
 * path: it checks the job, takes the workspace's memory, lets MatchPair run the stages, commits
 * the history and then copies the map out. MatchPair decides the map on a coarse grid, held in the
 * first bytes of the full-size planes, and enlarges it in place before refining it.
 * CensusDepthJob_Run judges the pair's contrast first and works in a block of its own, while
 * CensusDepth_RunSync samples the pair from frames and uses the caller's memory directly.
 */
#include "depth_map_estimator/census/census_job.h"

#include "depth_map_estimator/census/census_cost.h"
#include "depth_map_estimator/census/census_transform.h"
#include "depth_map_estimator/census/coarse_grid.h"
#include "depth_map_estimator/census/cross_aggregate.h"
#include "depth_map_estimator/census/guided_smooth.h"
#include "depth_map_estimator/census/region_cleanup.h"
#include "depth_map_estimator/census/scanline_aggregate.h"
#include "depth_map_estimator/image_process/area_downscale.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/edge_aware_solver.h"
#include "depth_map_estimator/image_process/median_filter.h"
#include "depth_map_estimator/image_process/pair_contrast.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr int kMedianWindow = 3;
constexpr int kSmoothIterations = 2;
constexpr float kSmoothSigmaSpace = 60;
constexpr float kPreviewSigmaRange = 5;
constexpr float kCaptureSigmaRange = 30;
// Added to a confidence byte before the division by 256, so that even a confidence of 0 keeps a
// weight of 16 / 256 = 0.0625 in the solver.
constexpr int kConfidenceOffset = 16;
constexpr float kMaxConfidence = 0.95f;
// CensusDepth_WorkSize is given no disparity range, so it counts on this many levels.
constexpr int kWorkSizeLevels = 64;

// What the refinement and the stages' short-lived buffers take, per matching-size pixel.
constexpr size_t kRefineBytesPerPixel = 100;
// The block allocator's own records, and its rounding of each allocation.
constexpr size_t kBookkeepingBytes = 64 * 1024;

struct JobShape {
  Size matching;
  Size grid;
  int levels = 0;

  size_t Pixels() const { return matching.Area(); }
  size_t Cells() const { return grid.Area(); }
};

// The planes: codes, costs, the coarse image and colours, the map and the confidence, and the next
// history.
size_t PlaneBytes(const JobShape& shape) {
  // In order: two planes of 4-byte codes, 2-byte costs for each cell and level, the coarse grey
  // image, its three colour bytes, the full-size map and confidence, and the next history. For 640
  // x 480 at scale 2 with 64 levels that is 307200 pixels and 76800 cells, 13286400 bytes in all.
  // A plane added to the workspace has to be added here too.
  return 8 * shape.Pixels() + 2 * shape.Cells() * shape.levels + shape.Cells() + 3 * shape.Cells() +
         2 * shape.Pixels() + shape.Cells();
}

// The scanline aggregation's four path volumes and two gradient planes, which come from the block
// too: a budget without them leaves a preview of many disparities unmatched.
size_t ScanlineBytes(const JobShape& shape) {
  return 4 * sizeof(int16_t) * shape.Cells() * shape.levels + 2 * shape.Cells();
}

// The cross aggregation's arms, spans and prefix sums, from the heap.
size_t CrossBytes(const JobShape& shape) {
  const int longest = std::max(shape.grid.width, shape.grid.height) + 1;
  // The prefix line has a sum for each level and one pixel count at every position, so this has to
  // agree with PrefixCount in the aggregation.
  return (sizeof(Arms) + sizeof(uint32_t)) * shape.Cells() +
         sizeof(uint32_t) * (size_t(shape.levels) + 1) * longest;
}

// The census offsets are dy * width + dx, so padding at the row ends would make them land on the
// wrong pixels.
bool IsPacked(ConstPlane8 plane) { return plane.stride == plane.width; }

Status CheckJob(const MatcherJob& job, int scale) {
  const int levels = job.max_disparity - job.min_disparity + 1;
  // The scale is tested before CoarseGridOf divides by it. At most 256 levels fit in a byte, and
  // that limit also keeps the step in SpreadLevels at 1 or more.
  if (scale <= 0 || levels < kMinCensusLevels || levels > 256) return Status::kInvalidArgument;
  const Size grid = CoarseGridOf(job.main.size(), scale);
  if (grid.width < 1 || grid.height < 1 || job.aux.size() != job.main.size() ||
      job.map.size() != job.main.size() || SizeOf(job.main_color) != job.main.size() ||
      !IsPacked(job.main) || !IsPacked(job.aux)) {
    return Status::kInvalidArgument;
  }
  return Status::kOk;
}

// Levels d - min become (d - min) * (256 / levels) in the low byte.
void SpreadLevels(Plane8 coarse, int levels) {
  // With 64 levels the step is 4 and the top level 63 becomes 252; with 100 levels it is 2 and 99
  // becomes 198. As the division rounds down, the product stays within a byte.
  const int step = 256 / levels;
  for (int y : coarse.Rows()) {
    uint8_t* row = coarse.Row(y);
    for (int x = 0; x < coarse.width; ++x) row[x] = static_cast<uint8_t>(row[x] * step);
  }
}

// Blends the coarse map with the history, or with itself when there is none yet, and keeps the
// result for the history, which is replaced only once the job has succeeded.
Status FollowHistory(const CensusMatcher& matcher, CensusJob_Workspace& work, Plane8 coarse,
                     GlobalShift shift, float weight) {
  RETURN_IF_ERROR(work.next_history.Allocate(work.context, work.grid));
  MapHistory history = {matcher.history_map, matcher.history_color};
  // A history of another grid size counts as none. The copy then gives the blend a history that
  // does not share its memory with `coarse`.
  if (matcher.history_map.size() != work.grid) {
    CopyPlane<uint8_t>(coarse, work.next_history);
    history = {work.next_history, work.coarse_color};
  }
  // The division turns a shift in matching-size pixels into grid cells: 6 pixels at scale 2 are 3
  // cells.
  const float scale = static_cast<float>(matcher.cost_scale);
  DisparityMap_TemporalBlend(shift.x / scale, shift.y / scale, weight, coarse, work.coarse_color,
                             history);
  // This overwrites the copy that may have served as the history, so it has to follow the blend.
  CopyPlane<uint8_t>(coarse, work.next_history);
  return Status::kOk;
}

Status CommitHistory(CensusMatcher& matcher, const CensusJob_Workspace& work) {
  // Without preview FollowHistory does not run, so there is nothing to commit and the matcher's
  // history stays as it is.
  if (work.next_history.Empty()) return Status::kOk;
  if (matcher.history_map.size() != work.grid || matcher.history_color.size() != work.grid) {
    if (matcher.history_map.Allocate(matcher.context, work.grid) != Status::kOk ||
        matcher.history_color.Allocate(matcher.context, work.grid) != Status::kOk) {
      // One plane may already have its new size when the other fails, so both are dropped to keep
      // the map and the colours a matching pair.
      CensusDepthJob_Release(matcher);
      return Status::kOutOfMemory;
    }
  }
  CopyPlane<uint8_t>(work.next_history, matcher.history_map);
  CopyPlane<Pixel3>(work.coarse_color, matcher.history_color);
  return Status::kOk;
}

// Enlarges the coarse map, with its levels turned over so that nearer is smaller, and the coarse
// confidence to the matching size. Pixels beyond the grid's cover get no confidence.
void EnlargeCoarsePlanes(CensusJob_Workspace& work, int scale) {
  // Level 252 becomes 3 and level 0 becomes 255. A width of 641 at scale 2 gives 320 cells that
  // cover 640 columns; column 640 repeats the last cell's level, but its confidence becomes 0
  // below.
  EnlargeInPlace(work.map, work.grid, scale, [](uint8_t level, bool) { return 255 - level; });
  EnlargeInPlace(work.confidence, work.grid, scale,
                 [](uint8_t confidence, bool inside) { return inside ? confidence : 0; });
}

Status SolverConfidence(MemContext context, ConstPlane8 confidence, PlaneBuffer<float>& weights) {
  RETURN_IF_ERROR(weights.Allocate(context, confidence.size()));
  for (int y : confidence.Rows()) {
    for (int x = 0; x < confidence.width; ++x) {
      // A confidence of 100 gives 116 / 256 = 0.453. From 228 upwards the cap applies, as 244 /
      // 256 is already 0.953.
      weights.At(x, y) =
          std::min((confidence.At(x, y) + kConfidenceOffset) / 256.0f, kMaxConfidence);
    }
  }
  return Status::kOk;
}

void Invert(Plane8 map) {
  for (int y : map.Rows()) {
    uint8_t* row = map.Row(y);
    for (int x = 0; x < map.width; ++x) row[x] = 255 - row[x];
  }
}

// The stages from the pair to the refined map in the workspace. `shift` is the motion since the
// history's map.
Status MatchPair(const CensusMatcher& matcher, const MatcherJob& job, CensusJob_Workspace& work,
                 GlobalShift shift) {
  const MemContext context = work.context;
  const int scale = matcher.cost_scale;
  const LevelRange range = {job.min_disparity, job.max_disparity};
  const int levels = range.Count();
  // These views share the memory of the full-size planes, so they hold the grid only until
  // EnlargeCoarsePlanes overwrites it.
  const Plane8 coarse = CoarseView(work.map, work.grid);
  const Plane8 coarse_confidence = CoarseView(work.confidence, work.grid);

  DownScale_Area(job.main, work.coarse_main, scale, 1);
  DownScale_Area(AsBytes(PixelsOf(job.main_color)), AsBytes(work.coarse_color.View()), scale, 3);

  // One table serves both images, because CheckJob has made sure that they have the same size and
  // packed rows.
  const CensusOffsets offsets = CensusOffsets_For(job.main.width);
  RETURN_IF_ERROR(Census_Transform(context, job.main, offsets, work.main_codes));
  RETURN_IF_ERROR(Census_Transform(context, job.aux, offsets, work.aux_codes));
  const CostVolume costs = {work.costs.data(), work.grid, levels};
  CensusCost_Build(work.main_codes, work.aux_codes, {scale, job.rotation, range}, costs, false);
  RETURN_IF_ERROR(CrossAggregate_Costs(costs, work.coarse_color, kCrossArmBase, scale));
  RETURN_IF_ERROR(
      ScanlineAggregate_Run(context, costs, work.coarse_main, coarse, coarse_confidence));
  // The coarse map is decided, so the codes and costs have done their work, and freeing them
  // leaves the block room for the refinement. `costs` points to released memory from here on.
  work.ReleaseCosts();

  RETURN_IF_ERROR(MedianFilter_InPlace(context, coarse, kMedianWindow));
  RETURN_IF_ERROR(
      DisparityMap_RegionCleanup(context, work.coarse_main, coarse, coarse_confidence, levels));
  // The cleanup is given `levels` and works on plain level numbers, so the spreading comes after
  // it. It comes before the blend because the history is kept in spread levels.
  SpreadLevels(coarse, levels);
  if (matcher.preview) {
    RETURN_IF_ERROR(FollowHistory(matcher, work, coarse, shift, job.blend_weight));
  }
  EnlargeCoarsePlanes(work, scale);

  PlaneBuffer<float> weights;
  RETURN_IF_ERROR(SolverConfidence(context, work.confidence, weights));
  RETURN_IF_ERROR(EdgeAwareSolver_Refine(context, PixelsOf(job.main_color), work.map, weights));
  // Hands back 4 bytes a pixel before the filters below take buffers of their own.
  weights.Release();
  RETURN_IF_ERROR(MedianFilter_InPlace(context, work.map, kMedianWindow));
  // At these turns the disparities run the other way.
  if (job.rotation == 1 || job.rotation == 2) Invert(work.map);
  // This stage takes its memory from the process heap, not from the workspace's context.
  RETURN_IF_ERROR(GuidedSmooth_Map(kProcessHeap, job.main_color, work.map));
  const float sigma_range = matcher.preview ? kPreviewSigmaRange : kCaptureSigmaRange;
  return DomainTransform_SmoothMap(context, work.map, kSmoothIterations, kSmoothSigmaSpace,
                                   sigma_range);
}

Status RunJob(MemContext parent, bool own_block, CensusMatcher& matcher, MatcherJob& job,
              GlobalShift shift) {
  RETURN_IF_ERROR(CheckJob(job, matcher.cost_scale));
  const int levels = job.max_disparity - job.min_disparity + 1;
  CensusJob_Workspace work;
  RETURN_IF_ERROR(own_block
                      ? work.Create(parent, job.main.size(), matcher.cost_scale, levels)
                      : work.CreateWithin(parent, job.main.size(), matcher.cost_scale, levels));
  RETURN_IF_ERROR(MatchPair(matcher, job, work, shift));
  // Committed before the map is copied out, so that a failure here still leaves job.map as it was.
  RETURN_IF_ERROR(CommitHistory(matcher, work));
  CopyPlane<uint8_t>(work.map, job.map);
  return Status::kOk;
}

}  // namespace

size_t CensusJob_Workspace::BlockSize(Size matching, int scale, int levels) {
  const JobShape shape = {matching, CoarseGridOf(matching, scale), levels};
  return PlaneBytes(shape) + ScanlineBytes(shape) + kRefineBytesPerPixel * shape.Pixels() +
         kBookkeepingBytes;
}

Status CensusJob_Workspace::Create(MemContext parent, Size matching, int scale, int levels) {
  RETURN_IF_ERROR(arena.Create(parent, BlockSize(matching, scale, levels)));
  // CreateWithin makes the arena the workspace's context, so the stages that allocate through it
  // draw on the same budget as the planes.
  return CreateWithin(arena.context(), matching, scale, levels);
}

Status CensusJob_Workspace::CreateWithin(MemContext memory, Size matching, int scale, int levels) {
  context = memory;
  grid = CoarseGridOf(matching, scale);
  RETURN_IF_ERROR(main_codes.Allocate(context, matching));
  RETURN_IF_ERROR(aux_codes.Allocate(context, matching));
  RETURN_IF_ERROR(costs.Allocate(context, grid.Area() * levels));
  RETURN_IF_ERROR(coarse_main.Allocate(context, grid));
  RETURN_IF_ERROR(coarse_color.Allocate(context, grid));
  RETURN_IF_ERROR(map.Allocate(context, matching));
  return confidence.Allocate(context, matching);
}

void CensusJob_Workspace::ReleaseCosts() {
  main_codes.Release();
  aux_codes.Release();
  costs.Release();
}

Status CensusDepthJob_Run(CensusMatcher& matcher, MatcherJob& job) {
  // Checked before the contrast judgement, which is handed both images. RunJob checks again
  // because CensusDepth_RunSync reaches it without this call.
  RETURN_IF_ERROR(CheckJob(job, matcher.cost_scale));
  // The verdict is set before the matching starts, so it stands even when a later stage fails.
  switch (JudgePairContrast(job.main, job.aux)) {
    case PairContrast::kFlat:
      job.verdict = SceneVerdict::kFlat;
      return Status::kFailure;
    case PairContrast::kTextured:
      job.verdict = SceneVerdict::kTextured;
      break;
    case PairContrast::kDoubtful:
      job.verdict = SceneVerdict::kUndecided;
      break;
  }
  return RunJob(matcher.context, true, matcher, job, job.motion);
}

void CensusDepthJob_Release(CensusMatcher& matcher) {
  matcher.history_map.Release();
  matcher.history_color.Release();
}

Status CensusDepth_RunSync(MemContext context, CensusMatcher& matcher, const FramePair& frames,
                           MatcherJob& job) {
  // An empty range is turned away before the job's pair is overwritten. A range of 1 to 8 levels
  // passes here and gets kInvalidArgument from RunJob, after the remap.
  if (job.max_disparity < job.min_disparity) return Status::kUnusableScene;
  Remap_ToGray(frames.main, job.main, frames.main_maps);
  Remap_ToGray(frames.aux, job.aux, frames.aux_maps);
  // With preview set, this path blends with the matcher's history and replaces it as well, but
  // with a default shift.
  return RunJob(context, false, matcher, job, {});
}

size_t CensusDepth_WorkSize(int side, int scale) {
  const Size square = {side, side};
  // The clamp keeps CoarseGridOf from dividing by 0. A side of 480 at scale 2 gives a 240 x 240
  // grid, which is 57600 cells.
  const JobShape shape = {square, CoarseGridOf(square, std::max(scale, 1)), kWorkSizeLevels};
  return PlaneBytes(shape) + CrossBytes(shape);
}

void CensusDepth_CopyMaps(ConstPlane8 map, const ImageDescriptor& result, ConstPlane8 second_map,
                          const ImageDescriptor& second) {
  CopyPlane(map, LumaOf(result));
  CopyPlane(second_map, LumaOf(second));
}

void WinnerSelect_ToJobMap(CostPlanes<const int16_t> source, CostPlanes<int16_t> costs, int scale,
                           MatcherJob& job) {
  WinnerSelect_ToMap(source, costs, {job.min_disparity, job.max_disparity}, scale, job.map);
}

}  // namespace lumiset
