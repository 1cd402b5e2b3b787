/*
 * Creates, configures and tears down the state that captures and renders share. A new engine owns
 * three thread pools; the setters store what is known about the cameras and how a render should
 * look, and StillEngine_PrepareGeometry turns the camera records into maps. Camera records must
 * therefore be set before the geometry is prepared if they are to count in it. The disparity map
 * and the renderer are dropped together. Nothing here locks, so calls that change one engine must
 * not overlap.
 */
#include "still/still_engine.h"

#include <algorithm>
#include <new>
#include <utility>

namespace lumiset {
namespace {

constexpr int kMainThreads = 4;
constexpr int kSolverThreads = 2;
constexpr int kRectifyThreads = 2;

constexpr int kMaxHighlightSpread = 5;
constexpr int kMaxHighlightGain = 255;
constexpr float kMinStrength = 1.0f;
constexpr float kMaxStrength = 2.5f;

Status StartPool(int threads, PoolOwner& pool) {
  pool.reset(ParallelEngine_Create(kProcessHeap, threads));
  return pool ? Status::kOk : Status::kOutOfMemory;
}

}  // namespace

Status StillEngine_Create(int32_t mode, StillEngineOwner& out) {
  if (mode != LUMISET_STILL_CAPTURE && mode != LUMISET_STILL_RENDER) {
    return Status::kInvalidArgument;
  }
  StillEngineOwner engine(new (std::nothrow) StillEngine);
  if (!engine) return Status::kOutOfMemory;
  engine->mode = static_cast<StillMode>(mode);
  // If a pool fails to start, the local owner destroys the engine with the pools made so far, and
  // `out` is not touched.
  RETURN_IF_ERROR(StartPool(kMainThreads, engine->pool));
  RETURN_IF_ERROR(StartPool(kSolverThreads, engine->solver_pool));
  RETURN_IF_ERROR(StartPool(kRectifyThreads, engine->rectify_pool));
  out = std::move(engine);
  return Status::kOk;
}

Status StillEngine_Destroy(StillEngine** engine) {
  if (!engine || !*engine) return Status::kInvalidArgument;
  StillEngine& doomed = **engine;
  doomed.disparity = {};
  doomed.renderer.reset();
  for (PoolOwner* pool : {&doomed.pool, &doomed.solver_pool, &doomed.rectify_pool}) pool->reset();
  doomed.geometry.reset();
  delete std::exchange(*engine, nullptr);
  return Status::kOk;
}

void StillEngine_Reset(StillEngine& engine) {
  engine.renderer.reset();
  engine.disparity = {};
}

void StillEngine_SetCali(StillEngine& engine, const CaliRecord& record) {
  engine.cameras.calibration = record;
}

void StillEngine_SetCameraInfo(StillEngine& engine, const CameraInfoRecord& info) {
  engine.cameras.info = info;
}

void StillEngine_SetDistortion(StillEngine& engine, const LensProfiles& profiles) {
  engine.cameras.profiles = profiles;
}

void StillEngine_EnableDistortion(StillEngine& engine, bool enabled) {
  engine.cameras.profiles_enabled = enabled;
}

Status StillEngine_PrepareGeometry(StillEngine& engine, Size main_image, Size aux_image) {
  // Sizes that match the earlier ones pass, and the geometry is then built anew from the current
  // camera records.
  if (engine.geometry && !engine.geometry->IsFor(main_image, aux_image)) {
    return Status::kInvalidArgument;
  }
  // Built aside, because BuildWorkingGeometry fills its output step by step and may fail halfway;
  // the engine gets only a finished one.
  WorkingGeometry geometry;
  RETURN_IF_ERROR(BuildWorkingGeometry(engine.cameras, engine.capture.geometry, main_image,
                                       aux_image, geometry));
  engine.geometry = std::move(geometry);
  return Status::kOk;
}

void StillEngine_SetRenderParams(StillEngine& engine, int highlight_spread, int highlight_gain) {
  if (highlight_spread >= 0) {
    engine.render.highlight_spread = std::min(highlight_spread, kMaxHighlightSpread);
  }
  if (highlight_gain >= 0) {
    engine.render.highlight_gain = std::min(highlight_gain, kMaxHighlightGain);
  }
}

Status StillEngine_SetStrength(StillEngine& engine, float strength) {
  // Written so that NaN is refused too: its comparisons are false, so a test for being below the
  // minimum or above the maximum would let it through.
  if (!(strength >= kMinStrength && strength <= kMaxStrength)) return Status::kInvalidArgument;
  engine.render.strength = strength;
  return Status::kOk;
}

ModuleVersionInfo StillEngine_Version() {
  return {.major = 1,
          .minor = 6,
          .codebase = 125231002,
          .build = 674,
          .version = "Quenor_Image_Lumiset_1.6.0.674",
          .build_date = "04/10/2019",
          .notice = "Lumiset still engine"};
}

void MeasureRange(DisparityMap& disparity) {
  const ConstPlane8 levels = disparity.levels;
  // Each starts at the opposite end of the range, so that the first level sets both: levels 40, 90
  // and 60 give 40 and 90.
  uint8_t least = 255, greatest = 0;
  for (int y : levels.Rows()) {
    const uint8_t* row = levels.Row(y);
    for (int x = 0; x < levels.width; ++x) {
      least = std::min(least, row[x]);
      greatest = std::max(greatest, row[x]);
    }
  }
  disparity.min = least;
  disparity.max = greatest;
}

}  // namespace lumiset
