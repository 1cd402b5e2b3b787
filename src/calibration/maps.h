// The tables that warp a calibrated pair into two views that can be matched row by row.
//
// The main view is the main camera's without its lens distortion. The auxiliary view is the other
// camera's, undistorted, turned to look the same way and given the main camera's intrinsics.
#pragma once

#include "base/buffer.h"
#include "base/status.h"
#include "calibration/lens_profile.h"
#include "calibration/rectify.h"

namespace lumiset {

// For each pixel of a view, the position in its camera's image that it is taken from. Positions are
// not clamped, and with a nonsensical calibration need not even be finite.
struct SourceMap {
  PlaneBuffer<float> x;
  PlaneBuffer<float> y;

  Status Allocate(Size size) {
    RETURN_IF_ERROR(x.Allocate(kProcessHeap, size));
    return y.Allocate(kProcessHeap, size);
  }
  Size size() const { return y.size(); }
};

// The auxiliary map may be larger than the main one; the two views then share their centre.
struct RectifyMaps {
  SourceMap main;
  SourceMap aux;
};

// The main camera and its view, both at the scale of the map.
using RectifyParams = RectifiedCamera;

// The builders fill maps that the caller has allocated, main and auxiliary of one size, on pools of
// their own. They fail with kOutOfMemory, and with kInvalidArgument for maps of two sizes, which
// only the wide builders take. `params` may be null.
Status CalibRect_BuildMaps(Size main_size, Size aux_size, const CalibRectRecord& record,
                           RectifyMaps& maps, RectifyParams* params = nullptr);

// The same with each lens's distortion taken from a profile.
Status CalibRect_BuildMapsProfile(Size main_size, Size aux_size, const CalibRectRecord& record,
                                  ProfileUse use, const DistortionCoef& main_profile,
                                  const DistortionCoef& aux_profile, RectifyMaps& maps,
                                  RectifyParams* params = nullptr);

// The same with an auxiliary map that may be larger than the main one, on a canvas with the same
// centre, for an auxiliary camera that may be turned further than its calibration says.
Status CalibRect_BuildMapsWide(Size main_size, Size aux_size, const CalibRectRecord& record,
                               RectifyMaps& maps, RectifyParams* params = nullptr);
Status CalibRect_BuildMapsProfileWide(Size main_size, Size aux_size, const CalibRectRecord& record,
                                      ProfileUse use, const DistortionCoef& main_profile,
                                      const DistortionCoef& aux_profile, RectifyMaps& maps,
                                      RectifyParams* params = nullptr);

// The main map into an image of the map's own scale: where results found in the view belong.
Status CalibRect_BuildSingleMaps(const RectifyParams& params, SourceMap& map);
Status CalibRect_BuildSingleMapsProfile(const RectifyParams& params, ProfileUse use,
                                        const DistortionCoef& profile, SourceMap& map);

// The size of a canvas that still holds an image whose camera is tilted by `degrees` about both
// image axes. It adds the same even margin on opposite sides.
Size CalibRect_RotationMargin(Size size, float focal_length, float degrees);

}  // namespace lumiset
