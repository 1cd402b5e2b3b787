#include "calibration/maps.h"

#include <algorithm>
#include <cmath>

#include "linear_algebra/homography.h"
#include "linear_algebra/rodrigues.h"
#include "parallel/bands.h"

namespace lumiset {
namespace {

constexpr int kThreads = 4;

// A profile is looked up by the squared radius in pixels, in bins of 2^kBinBits.
constexpr int kBinBits = 10;
constexpr int kMaxSquaredRadius = 1 << 28;

// From a pixel of the view to its normalised position in the camera, before distortion. Unlike the
// rest of the rectification, which is single precision (CalibMat3_Inverse and the like), this and
// the pixel loops are double, because the maps' users truncate: a position that should be a whole
// pixel must not come out a little below it here and a little above it there. Rounded to float at
// the end, such a position is exact.
Homography ViewToCamera(const RectifiedCamera& rectified) {
  const auto inverse = [](const Homography& m) {
    return Inverse(m).value_or(Homography::Identity());
  };
  Homography rotation;
  std::copy_n(rectified.rotation.elements.begin(), 9, rotation.elements.begin());
  const Intrinsics& view = rectified.view;
  return inverse(rotation) * inverse({view.fx, 0, view.cx, 0, view.fy, view.cy, 0, 0, 1});
}

// Rows [k H / 4, (k + 1) H / 4) for the four threads of a band runner.
Bands Quarters(int rows) {
  return Bands::StartingAt(kThreads, rows, [rows](int k) { return int64_t{k} * rows / kThreads; });
}

// Runs `work(rows)` on a pool of the band runner's own.
template <typename Work>
Status RunQuarters(int rows, const Work& work) {
  const PoolOwner pool(ParallelEngine_Create(kProcessHeap, kThreads));
  if (!pool) return Status::kOutOfMemory;
  return ForEachBand(pool.get(), Quarters(rows), work);
}

// `magnify(p)` is the lens's magnification at the normalised position p.
template <typename Magnify>
void MapRowsWith(const Homography& to_camera, const Intrinsics& camera, const Magnify& magnify,
                 SourceMap& map, RowRange rows) {
  const int width = map.size().width;
  for (int v : rows) {
    float* __restrict out_x = map.x.Row(v);
    float* __restrict out_y = map.y.Row(v);
    for (int u = 0; u < width; ++u) {
      const Position p =
          HomographyApply(to_camera, {static_cast<double>(u), static_cast<double>(v)});
      const double magnification = magnify(p);
      out_x[u] = static_cast<float>(camera.cx + camera.fx * p.x * magnification);
      out_y[u] = static_cast<float>(camera.cy + camera.fy * p.y * magnification);
    }
  }
}

// Through the calibration's polynomial.
void CalibRect_MapRows(const Homography& to_camera, const CameraModel& camera, SourceMap& map,
                       RowRange rows) {
  const auto magnify = [&lens = camera.lens](Position p) {
    const double r2 = p.x * p.x + p.y * p.y;
    return lens.Magnification(r2, std::sqrt(r2));
  };
  MapRowsWith(to_camera, camera.intrinsics, magnify, map, rows);
}

Status CalibRect_MapBands(const RectifiedCamera& rectified, SourceMap& map) {
  const Homography to_camera = ViewToCamera(rectified);
  return RunQuarters(map.size().height, [&](RowRange rows) {
    CalibRect_MapRows(to_camera, rectified.camera, map, rows);
  });
}

int SquaredRadius(const Intrinsics& camera, Position p) {
  const double x = camera.fx * p.x, y = camera.fy * p.y;
  return std::min(Saturate<int>(x * x + y * y + 0.5), kMaxSquaredRadius);
}

// Through a table of magnifications by the squared radius in pixels. Positions beyond the table
// take its last entry.
void CalibRect_MapRowsProfile(const Homography& to_camera, const Intrinsics& camera,
                              std::span<const float> table, SourceMap& map, RowRange rows) {
  const auto last = static_cast<int>(table.size()) - 1;
  const auto magnify = [&](Position p) {
    return table[std::min(SquaredRadius(camera, p) >> kBinBits, last)];
  };
  MapRowsWith(to_camera, camera, magnify, map, rows);
}

// The number of bins that reach somewhat beyond the map's corners and the middles of its edges: by
// kReachPerColumn squared pixels for each column of the map.
int CalibRect_ProfileTableSize(const RectifiedCamera& rectified, Size map) {
  constexpr int64_t kReachPerColumn = 10;
  const Homography to_camera = ViewToCamera(rectified);
  int64_t farthest = 0;
  for (double v : {0, map.height / 2, map.height - 1}) {
    for (double u : {0, map.width / 2, map.width - 1}) {
      const Position p = HomographyApply(to_camera, {u, v});
      farthest = std::max<int64_t>(farthest, SquaredRadius(rectified.camera.intrinsics, p));
    }
  }
  return static_cast<int>((farthest + kReachPerColumn * map.width) >> kBinBits) + 1;
}

// The radius of a bin is normalised by the distance of the principal point from the image's
// origin, which is the corner's when the point is at the centre.
void CalibRect_ProfileTableRows(const DistortionCoef& profile, const Intrinsics& camera,
                                std::span<float> table, RowRange bins) {
  const float corner = std::sqrt(camera.cx * camera.cx + camera.cy * camera.cy);
  for (int bin : bins) {
    const float radius = std::sqrt(static_cast<float>(bin << kBinBits));
    table[bin] = ProfileMagnification(profile, radius / corner);
  }
}

// Each bin is computed once.
Status CalibRect_ProfileTableBands(const DistortionCoef& profile, const Intrinsics& camera,
                                   std::span<float> table) {
  return RunQuarters(static_cast<int>(table.size()), [&](RowRange bins) {
    CalibRect_ProfileTableRows(profile, camera, table, bins);
  });
}

Status CalibRect_MapBandsProfile(const RectifiedCamera& rectified, const DistortionCoef& profile,
                                 SourceMap& map) {
  const Intrinsics camera = rectified.camera.intrinsics;
  Buffer<float> table;
  RETURN_IF_ERROR(table.Allocate(kProcessHeap, CalibRect_ProfileTableSize(rectified, map.size())));
  RETURN_IF_ERROR(CalibRect_ProfileTableBands(profile, camera, table.Span()));

  const Homography to_camera = ViewToCamera(rectified);
  return RunQuarters(map.size().height, [&](RowRange rows) {
    CalibRect_MapRowsProfile(to_camera, camera, table.Span(), map, rows);
  });
}

RectifySizes SizesOf(Size main_size, Size aux_size, const RectifyMaps& maps) {
  return {main_size, aux_size, maps.main.size(), maps.aux.size()};
}

void WriteParams(const RectifiedPair& pair, RectifyParams* params) {
  if (!params) return;
  *params = pair.main;
  params->camera.intrinsics = Scaled(pair.main.camera.intrinsics, pair.scale);
}

Status BuildPolynomialMaps(Size main_size, Size aux_size, const CalibRectRecord& record,
                           RectifyMaps& maps, RectifyParams* params) {
  const RectifiedPair pair =
      CalibRect_Rectify(record, SizesOf(main_size, aux_size, maps), RectifyMode::kOntoMainCamera);
  WriteParams(pair, params);
  RETURN_IF_ERROR(CalibRect_MapBands(pair.main, maps.main));
  return CalibRect_MapBands(pair.aux, maps.aux);
}

Status BuildProfileMaps(Size main_size, Size aux_size, const CalibRectRecord& record,
                        ProfileUse use, const DistortionCoef& main_profile,
                        const DistortionCoef& aux_profile, RectifyMaps& maps,
                        RectifyParams* params) {
  const ProfiledPair profiled = CalibRect_RectifyProfile(record, SizesOf(main_size, aux_size, maps),
                                                         use, main_profile, aux_profile);
  WriteParams(profiled.pair, params);
  RETURN_IF_ERROR(CalibRect_MapBandsProfile(profiled.pair.main, profiled.main_profile, maps.main));
  return CalibRect_MapBandsProfile(profiled.pair.aux, profiled.aux_profile, maps.aux);
}

Status RequireOneSize(const RectifyMaps& maps) {
  return maps.main.size() == maps.aux.size() ? Status::kOk : Status::kInvalidArgument;
}

}  // namespace

Status CalibRect_BuildMaps(Size main_size, Size aux_size, const CalibRectRecord& record,
                           RectifyMaps& maps, RectifyParams* params) {
  RETURN_IF_ERROR(RequireOneSize(maps));
  return BuildPolynomialMaps(main_size, aux_size, record, maps, params);
}

Status CalibRect_BuildMapsProfile(Size main_size, Size aux_size, const CalibRectRecord& record,
                                  ProfileUse use, const DistortionCoef& main_profile,
                                  const DistortionCoef& aux_profile, RectifyMaps& maps,
                                  RectifyParams* params) {
  RETURN_IF_ERROR(RequireOneSize(maps));
  return BuildProfileMaps(main_size, aux_size, record, use, main_profile, aux_profile, maps,
                          params);
}

Status CalibRect_BuildMapsWide(Size main_size, Size aux_size, const CalibRectRecord& record,
                               RectifyMaps& maps, RectifyParams* params) {
  return BuildPolynomialMaps(main_size, aux_size, record, maps, params);
}

Status CalibRect_BuildMapsProfileWide(Size main_size, Size aux_size, const CalibRectRecord& record,
                                      ProfileUse use, const DistortionCoef& main_profile,
                                      const DistortionCoef& aux_profile, RectifyMaps& maps,
                                      RectifyParams* params) {
  return BuildProfileMaps(main_size, aux_size, record, use, main_profile, aux_profile, maps,
                          params);
}

Status CalibRect_BuildSingleMaps(const RectifyParams& params, SourceMap& map) {
  return CalibRect_MapBands(params, map);
}

Status CalibRect_BuildSingleMapsProfile(const RectifyParams& params, ProfileUse use,
                                        const DistortionCoef& profile, SourceMap& map) {
  return CalibRect_MapBandsProfile(
      params, WorkingProfile(use, profile, map.size(), params.camera, kMainProfileSeam), map);
}

Size CalibRect_RotationMargin(Size size, float focal_length, float degrees) {
  const auto angle = static_cast<float>(degrees * kRadiansPerDegree);
  const auto half_width = static_cast<float>(size.width / 2);
  const auto half_height = static_cast<float>(size.height / 2);
  const Vector3<float> corner =
      CalibRodrigues_VectorToMatrix({angle, -angle, 0}) *
      Vector3<float>{-half_width / focal_length, -half_height / focal_length, 1};

  const auto enlarged = [&](int side, float half_side, float direction) {
    const float moved = focal_length * direction / corner[2] + half_side;
    return Saturate<int>(side + 2 * int64_t{RoundDown(Saturate<int>(std::abs(moved) + 1), 2)});
  };
  return {enlarged(size.width, half_width, corner[0]),
          enlarged(size.height, half_height, corner[1])};
}

}  // namespace lumiset
