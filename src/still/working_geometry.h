// The size that a capture is processed at, and the maps that rectify it.
#pragma once

#include <optional>

#include "base/status.h"
#include "calibration/maps.h"
#include "calibration/records.h"

namespace lumiset {

// The caller's distortion profiles.
struct LensProfiles {
  DistortionCoef main = {};
  DistortionCoef aux = {};
};

// Everything that the caller has told about the cameras.
struct CameraSetup {
  std::optional<CaliRecord> calibration;
  std::optional<CameraInfoRecord> info;
  LensProfiles profiles;
  bool profiles_enabled = false;
};

struct GeometryOptions {
  int size_preset = 0;  // see ProcessingSize
  // Builds the auxiliary view on a canvas with room for a further tilt of that camera.
  bool rotation_margin = false;
  // Joins the profiles to the polynomial at a fixed entry, without blending the two.
  bool merge_profiles = false;
  int main_merge_start = 9;
  int aux_merge_start = 8;
};

struct WorkingGeometry {
  Size main_image;  // the only sizes that the maps are good for
  Size aux_image;
  CaliRecord adjusted;  // the calibration in the pixels of those images
  RectifyMaps maps;
  SourceMap back_map;   // from the main view to the main image at the processing size
  int main_margin = 0;  // how far beyond its image the main map reaches: see RemapMargin

  bool IsFor(Size main, Size aux) const { return main == main_image && aux == aux_image; }
  Size processing_size() const { return maps.main.size(); }
};

// The image reduced by the least whole factor that brings its longer side down to 1080 (1008, 800
// or 640 for presets 1 to 3), with even sides.
Size ProcessingSize(Size main_image, int size_preset);

// kInvalidArgument without a calibration or for an image too small to process. kWrongState for a
// calibration whose maps are not finite or reach too far beyond the images.
Status BuildWorkingGeometry(const CameraSetup& cameras, const GeometryOptions& options,
                            Size main_image, Size aux_image, WorkingGeometry& out);

}  // namespace lumiset
