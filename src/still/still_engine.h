// The state of one still handle. disparity_pass.h fills its map; render_pass.h renders from it.
#pragma once

#include <memory>
#include <optional>

#include "base/buffer.h"
#include "base/status.h"
#include "lumiset/lumiset.h"
#include "parallel/parallel_engine.h"
#include "still/map_faces.h"
#include "still/working_geometry.h"

namespace lumiset {

struct DofRenderer;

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

// What is handed to the renderer. The exported functions set only the first three.
struct RenderSettings {
  int highlight_spread = 3;
  int highlight_gain = 64;
  float strength = 1.4f;

  int render_mode = 0;
  int max_level = 100;
  int spot_option = 0;
  int prepare_option = 0;
  bool full_blend = false;
  int near_gain = 13;
  int near_cap_tenths = 6;
  int pre_blur = 0;
  bool full_size_work = false;
  float alt_threshold_factor = 1.0f;

  int spot_brightness = 5;
  int spot_area = 15;
  int spot_area_count = 20;
  float bright_area_factor = 5.0f;
  float max_aspect = 3.0f;
  float min_fill = 0.35f;

  int grain_mode = 0;
  int grain_detail_limit = 3;
  int grain_box_radius = 2;
  float grain_sigma = 3.0f;
  int grain_density = 0;
  bool grain_everywhere = true;
  int grain_noise_smoothing = 0;
};

// The result of a capture, at the processing size and in the orientation of its images.
struct DisparityMap {
  PlaneBuffer<uint8_t> levels;  // a larger one is farther away
  int min = 0;
  int max = 0;
  MapFaces faces;
};

struct StillEngine {
  StillEngine();
  ~StillEngine();

  StillMode mode = StillMode::kCapture;
  PoolOwner pool;  // of four threads, for everything but the two below
  PoolOwner solver_pool;
  PoolOwner rectify_pool;

  CameraSetup cameras;
  CaptureOptions capture;
  std::optional<WorkingGeometry> geometry;  // fixed by the first calibrated capture

  bool map_ready = false;  // stays set through a reset, which empties the map
  DisparityMap disparity;

  RenderSettings render;
  // Made by the first render; it caches what it derives from the map, and goes when that does.
  std::unique_ptr<DofRenderer> renderer;
};

// kInvalidArgument for a mode that is not a StillMode. On failure `out` is left as it was.
Status StillEngine_Create(int32_t mode, std::unique_ptr<StillEngine>& out);

// Drops the map and the renderer. What is known about the cameras stays.
void StillEngine_Reset(StillEngine& engine);

// A geometry that is already prepared does not follow these.
void StillEngine_SetCali(StillEngine& engine, const CaliRecord& record);
void StillEngine_SetCameraInfo(StillEngine& engine, const CameraInfoRecord& info);
void StillEngine_SetDistortion(StillEngine& engine, const LensProfiles& profiles);
void StillEngine_EnableDistortion(StillEngine& engine, bool enabled);

// Builds the geometry for images of these sizes; fails as BuildWorkingGeometry does, and then
// leaves the engine as it was.
Status StillEngine_PrepareGeometry(StillEngine& engine, Size main_image, Size aux_image);

// A negative value keeps the old one. The spread is limited to 5 and the gain to 255.
void StillEngine_SetRenderParams(StillEngine& engine, int highlight_spread, int highlight_gain);

// kInvalidArgument outside 1.0 to 2.5.
Status StillEngine_SetStrength(StillEngine& engine, float strength);

// Sets min and max from the levels: 255 and 0 if there are none.
void MeasureRange(DisparityMap& disparity);

}  // namespace lumiset
