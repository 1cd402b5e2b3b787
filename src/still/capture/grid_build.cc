#include "still/capture/grid_build.h"

#include "still/capture/tone_match.h"

namespace lumiset {
namespace {

// Lifted shadows spread over more of the grid's cells, so that edges in the dark are kept.
constexpr double kShadowLift = 1.6;
constexpr double kLiftedWhite = 224;

constexpr int kCellPixels = 24;
constexpr int kCellLumaLevels = 12;
constexpr int kCellChromaLevels = 4;
constexpr float kSmoothness = 32;

Status BuildGrid(GridBuildArgs& args) {
  if (!args.pool) return Status::kInvalidArgument;
  PlaneBuffer<uint8_t> lifted;
  RETURN_IF_ERROR(lifted.Allocate(kProcessHeap, args.luma.size()));
  MapLevels(args.luma, lifted, ToneLut_Log(kShadowLift, kLiftedWhite));
  args.solver.reset(BilateralSolver_Create(args.pool, lifted, args.chroma, kCellPixels,
                                           kCellLumaLevels, kCellChromaLevels, kSmoothness));
  return args.solver ? Status::kOk : Status::kOutOfMemory;
}

}  // namespace

void* GridBuildTask(void* args) {
  GridBuildArgs& task = *static_cast<GridBuildArgs*>(args);
  task.status = BuildGrid(task);
  return nullptr;
}

}  // namespace lumiset
