// The estimator's software matcher: census costs on the matching-size pair, aggregated and decided
// on a coarse grid, then enlarged and refined along the main image's edges.
#pragma once

#include "base/arena.h"
#include "cvp/matcher_job.h"
#include "depth_map_estimator/census/cost_volume.h"
#include "depth_map_estimator/image_process/remap.h"

namespace lumiset {

// The coarse grid takes every kPreviewCostScale-th pixel of a preview pair, and every
// kCaptureCostScale-th of a capture pair.
inline constexpr int kPreviewCostScale = 2;
inline constexpr int kCaptureCostScale = 3;

// How far cross arms reach in matching-size pixels; over the cost scale they count grid pixels.
inline constexpr int kCrossArmBase = 501;

// The least number of disparities that a job searches.
inline constexpr int kMinCensusLevels = 9;

// What the matcher keeps from job to job. Used by one thread at a time.
struct CensusMatcher {
  MemContext context = kProcessHeap;  // of the history
  int cost_scale = kPreviewCostScale;
  // For a preview stream: each coarse map is blended with the previous job's, and the final
  // smoothing keeps finer steps.
  bool preview = true;

  // The previous job's coarse map and colours, once there has been one.
  PlaneBuffer<uint8_t> history_map;
  PlaneBuffer<Pixel3> history_color;
};

// The memory of one job: a block allocator for its stages, and the planes that it carves first.
struct CensusJob_Workspace {
  // The bytes that a job over `matching` with `levels` disparities needs, at `scale`.
  static size_t BlockSize(Size matching, int scale, int levels);

  // Sizes the block for the job and takes the planes from it.
  Status Create(MemContext parent, Size matching, int scale, int levels);

  // Takes the planes straight from `memory`, without a block; the stages then use it too.
  Status CreateWithin(MemContext memory, Size matching, int scale, int levels);

  // Returns the codes and the costs to the block, for the refinement to use.
  void ReleaseCosts();

  Arena arena;                        // first, so that the planes below are released before it
  MemContext context = kProcessHeap;  // of the planes and the stages
  Size grid;
  PlaneBuffer<uint32_t> main_codes;
  PlaneBuffer<uint32_t> aux_codes;
  Buffer<uint16_t> costs;
  PlaneBuffer<uint8_t> coarse_main;
  PlaneBuffer<Pixel3> coarse_color;
  PlaneBuffer<uint8_t> map;           // the coarse map in its first bytes, and then the whole
  PlaneBuffer<uint8_t> confidence;    // likewise
  PlaneBuffer<uint8_t> next_history;  // the blended coarse map, for the next job
};

// Matches the job's pair into its map, a level of 255 - (d - min) * (256 / levels) for
// disparity d before the refinement, smaller nearer.
//
// kOk when the map was written; otherwise it is untouched. kInvalidArgument for a range of fewer
// than kMinCensusLevels or unpacked planes, kOutOfMemory when a stage lacks memory, and kFailure
// for a pair that one camera barely sees (the verdict is then kFlat).
Status CensusDepthJob_Run(CensusMatcher& matcher, MatcherJob& job);

// Forgets the history, so that the next job starts afresh.
void CensusDepthJob_Release(CensusMatcher& matcher);

// The same matching without a block allocator, of the frames sampled through the maps into the
// job's pair, and without a judgement of the scene or motion. kOutOfMemory, or kUnusableScene for
// an empty range.
struct FramePair {
  const ImageDescriptor& main;
  const ImageDescriptor& aux;
  PositionMaps<const float> main_maps;
  PositionMaps<const float> aux_maps;
};
Status CensusDepth_RunSync(MemContext context, CensusMatcher& matcher, const FramePair& frames,
                           MatcherJob& job);

// The bytes that a job on a square `side` x `side` pair at `scale` needs for its planes and its
// cross aggregation, with 64 disparities.
size_t CensusDepth_WorkSize(int side, int scale);

// Copies the job's map into `result` and a second map into `second`, each row within its pitch.
void CensusDepth_CopyMaps(ConstPlane8 map, const ImageDescriptor& result, ConstPlane8 second_map,
                          const ImageDescriptor& second);

// Selects the winners of `source` as WinnerSelect_ToMap does, into the job's map.
void WinnerSelect_ToJobMap(CostPlanes<const int16_t> source, CostPlanes<int16_t> costs, int scale,
                           MatcherJob& job);

}  // namespace lumiset
