/*
 * Turns the calibration and the image sizes into the maps that a capture reads its images through.
 * BuildWorkingGeometry picks the processing size, adjusts the calibration, allocates the maps, has
 * them filled by one of two families of builders, and then checks how far they reach outside the
 * images. BuildWith chooses between the lens polynomial and the caller's profiles for the
 * rectifying maps and the back map alike. After a failure the output may be half filled and must
 * be discarded.
 */
#include "still/working_geometry.h"

#include <algorithm>
#include <cmath>

#include "still/capture/remap.h"

namespace lumiset {
namespace {

constexpr float kFurtherTiltDegrees = 2;

constexpr int LongSideLimit(int size_preset) {
  switch (size_preset) {
    case 1:
      return 1008;
    case 2:
      return 800;
    case 3:
      return 640;
    default:
      return 1080;
  }
}

Status EnlargeForTilt(Size main_image, float focal_length, Size& map_size) {
  const Size canvas = CalibRect_RotationMargin(main_image, focal_length, kFurtherTiltDegrees);
  // Refuses a canvas beyond about twice the image before a map is allocated for it: for an image
  // width of 4000, 8001 passes and 8002 does not.
  if (canvas.width / 2 > main_image.width || canvas.height / 2 > main_image.height) {
    return Status::kWrongState;
  }
  // The width's scale serves both sides, so that the two axes are reduced alike. With a map 1000
  // wide for an image 4000 wide, a canvas width of 4300 gives 1075, then 1074 to be even; `least`
  // keeps the map from shrinking.
  const float scale = static_cast<float>(map_size.width) / static_cast<float>(main_image.width);
  const auto scaled = [&](int side, int least) {
    return std::max(RoundDown(Saturate<int>(std::ceil(static_cast<float>(side) * scale)), 2),
                    least);
  };
  map_size = {scaled(canvas.width, map_size.width), scaled(canvas.height, map_size.height)};
  return Status::kOk;
}

// The even terms of the polynomial below entry `start`, and the caller's profile from there on.
DistortionCoef MergedProfile(Size image, const CameraModel& camera, const DistortionCoef& given,
                             int start) {
  const LensDistortion even_terms = {
      .k1 = camera.lens.k1, .k2 = camera.lens.k2, .k3 = camera.lens.k3};
  DistortionCoef profile = DistortionProfile(image, camera.intrinsics.fx, even_terms);
  // With `start` at 9, entries 0 to 8 stay those of the polynomial. The last index is
  // kProfileSteps itself, and a `start` above it takes nothing from the caller.
  for (int i = std::max(start, 0); i <= kProfileSteps; ++i) profile.values[i] = given.values[i];
  return profile;
}

// Which of the two families of builders a geometry uses: those of one map size, or the wide ones.
struct MapBuilders {
  decltype(&CalibRect_BuildMaps) polynomial;
  decltype(&CalibRect_BuildMapsProfile) profile;
};

Status BuildWith(const MapBuilders& builders, const CameraSetup& cameras,
                 const GeometryOptions& options, const CalibRectRecord& record,
                 WorkingGeometry& geometry) {
  const Size main_image = geometry.main_image, aux_image = geometry.aux_image;
  RectifyParams params;
  if (!cameras.profiles_enabled) {
    RETURN_IF_ERROR(builders.polynomial(main_image, aux_image, record, geometry.maps, &params));
    return CalibRect_BuildSingleMaps(params, geometry.back_map);
  }

  auto [main, aux] = cameras.profiles;
  if (options.merge_profiles) {
    main = MergedProfile(main_image, record.main, main, options.main_merge_start);
    aux = MergedProfile(aux_image, record.aux, aux, options.aux_merge_start);
  }
  const ProfileUse use = options.merge_profiles ? ProfileUse::kAllRadii : ProfileUse::kOuterRadii;
  RETURN_IF_ERROR(
      builders.profile(main_image, aux_image, record, use, main, aux, geometry.maps, &params));
  // `params` comes from the builder above, and `use` and `main` are the same as there, which keeps
  // the back map in step with the main map.
  return CalibRect_BuildSingleMapsProfile(params, use, main, geometry.back_map);
}

// The usual maps, all of the processing size.
Status RectifyMaps_BuildPlain(const CameraSetup& cameras, const GeometryOptions& options,
                              const CalibRectRecord& record, WorkingGeometry& geometry) {
  return BuildWith({CalibRect_BuildMaps, CalibRect_BuildMapsProfile}, cameras, options, record,
                   geometry);
}

// With the auxiliary maps on the larger canvas that they have been allocated at.
Status RectifyMaps_Build(const CameraSetup& cameras, const GeometryOptions& options,
                         const CalibRectRecord& record, WorkingGeometry& geometry) {
  return BuildWith({CalibRect_BuildMapsWide, CalibRect_BuildMapsProfileWide}, cameras, options,
                   record, geometry);
}

// The remaps check nothing, so this is what keeps a damaged calibration from reaching them.
Status CheckReach(const SourceMap& map, Size image, int& margin) {
  margin = RemapMargin(map, image);
  // For an image of 4000 by 3000 the margin may be 1500 at most. `margin` is set even when the
  // check fails.
  const bool usable =
      margin <= std::min(image.width, image.height) / 2 && StaysWithinMargin(map, image, margin);
  return usable ? Status::kOk : Status::kWrongState;
}

}  // namespace

Size ProcessingSize(Size main_image, int size_preset) {
  // Dividing by the limit plus one lets the limit itself pass: with 1080, a side of 1080 gives
  // factor 1 and 1081 gives 2. An image of 4000 by 3000 gets factor 4 and becomes 1000 by 750.
  const int factor =
      std::max(main_image.width, main_image.height) / (LongSideLimit(size_preset) + 1) + 1;
  return {RoundDown(main_image.width / factor, 2), RoundDown(main_image.height / factor, 2)};
}

Status BuildWorkingGeometry(const CameraSetup& cameras, const GeometryOptions& options,
                            Size main_image, Size aux_image, WorkingGeometry& out) {
  if (!cameras.calibration || main_image.Empty() || aux_image.Empty()) {
    return Status::kInvalidArgument;
  }
  const Size size = ProcessingSize(main_image, options.size_preset);
  // A very narrow image can vanish: 4000 by 7 at factor 4 leaves a height of 1, which is rounded
  // down to 0.
  if (size.Empty()) return Status::kInvalidArgument;

  CalibRectRecord record = CalibRect_FromRecord(*cameras.calibration);
  if (cameras.info) record = CalibRect_AdjustRecord(record, *cameras.info);
  // BuildWith reads both sizes from the geometry, so they must be set before the builders run.
  out.main_image = main_image;
  out.aux_image = aux_image;
  out.adjusted = CalibRect_ToRecord(record);

  Size aux_map_size = size;
  if (options.rotation_margin) {
    RETURN_IF_ERROR(EnlargeForTilt(main_image, record.main.intrinsics.fx, aux_map_size));
  }
  RETURN_IF_ERROR(out.maps.main.Allocate(size));
  RETURN_IF_ERROR(out.maps.aux.Allocate(aux_map_size));
  RETURN_IF_ERROR(out.back_map.Allocate(size));
  RETURN_IF_ERROR(options.rotation_margin ? RectifyMaps_Build(cameras, options, record, out)
                                          : RectifyMaps_BuildPlain(cameras, options, record, out));

  RETURN_IF_ERROR(CheckReach(out.maps.main, main_image, out.main_margin));
  int aux_margin = 0;
  return CheckReach(out.maps.aux, aux_image, aux_margin);
}

}  // namespace lumiset
