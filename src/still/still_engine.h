// The state of one still handle. disparity_pass.h fills its map; render_pass.h renders from it.
#pragma once

#include <memory>
#include <optional>

#include "base/buffer.h"
#include "base/module_version.h"
#include "base/status.h"
#include "depth/subject/face_list.h"
#include "dof/dof_renderer.h"
#include "lumiset/lumiset.h"
#include "parallel/parallel_engine.h"
#include "still/working_geometry.h"

namespace lumiset {

enum class StillMode : int32_t {
  kCapture = LUMISET_STILL_CAPTURE,  // computes its own map, and renders from that
  kRender = LUMISET_STILL_RENDER,    // renders from the caller's blob
};

// The exported functions leave these as they are.
struct CaptureOptions {
  GeometryOptions geometry;
  int cost_mode = 1;
  bool face_refine = false;
  bool centre_prior = false;
  bool centre_prior_face_check = true;
};

// The result of a capture, at the processing size and in the orientation of its images.
struct DisparityMap {
  PlaneBuffer<uint8_t> levels;  // a larger one is farther away
  int min = 0;
  int max = 0;
  ScaledFaces faces;
};

struct StillEngine {
  StillMode mode = StillMode::kCapture;
  PoolOwner pool;  // of four threads, for everything but the two below
  PoolOwner solver_pool;
  PoolOwner rectify_pool;

  CameraSetup cameras;
  CaptureOptions capture;
  std::optional<WorkingGeometry> geometry;  // fixed by the first calibrated capture

  bool map_ready = false;  // stays set through a reset, which empties the map
  DisparityMap disparity;

  DofSettings render;  // the exported functions set only the highlights and the strength
  int max_level = 100;
  // Made by the first render; it caches what it derives from the map, and goes when that does.
  DofRendererOwner renderer;
};

// Frees all that the engine holds, the renderer before the pools that it runs on, then the engine,
// and sets `*engine` to null. kInvalidArgument for a null pointer or a pointer to null.
Status StillEngine_Destroy(StillEngine** engine);

struct StillEngineDeleter {
  void operator()(StillEngine* engine) const { static_cast<void>(StillEngine_Destroy(&engine)); }
};
using StillEngineOwner = std::unique_ptr<StillEngine, StillEngineDeleter>;

// kInvalidArgument for a mode that is not a StillMode. On failure `out` is left as it was.
Status StillEngine_Create(int32_t mode, StillEngineOwner& out);

// Drops the map and the renderer. What is known about the cameras stays.
void StillEngine_Reset(StillEngine& engine);

// A geometry that is already prepared does not follow these.
void StillEngine_SetCali(StillEngine& engine, const CaliRecord& record);
void StillEngine_SetCameraInfo(StillEngine& engine, const CameraInfoRecord& info);
void StillEngine_SetDistortion(StillEngine& engine, const LensProfiles& profiles);
void StillEngine_EnableDistortion(StillEngine& engine, bool enabled);

// Builds the geometry for images of these sizes; fails as BuildWorkingGeometry does, or with
// kInvalidArgument if an earlier one was for other sizes, and then leaves the engine as it was.
Status StillEngine_PrepareGeometry(StillEngine& engine, Size main_image, Size aux_image);

// A negative value keeps the old one. The spread is limited to 5 and the gain to 255.
void StillEngine_SetRenderParams(StillEngine& engine, int highlight_spread, int highlight_gain);

// kInvalidArgument outside 1.0 to 2.5.
Status StillEngine_SetStrength(StillEngine& engine, float strength);

ModuleVersionInfo StillEngine_Version();

// Sets min and max from the levels: 255 and 0 if there are none.
void MeasureRange(DisparityMap& disparity);

}  // namespace lumiset
