// An estimator's life and its settings.

#include "depth_map_estimator/depth_map_estimator.h"

#include <new>

#include "depth_map_estimator/context.h"

namespace lumiset {
namespace {

constexpr int kMinFrameSide = 9;
constexpr int kMaxFrameSide = 16000;

// The halves come from whole-number division, so a 641-pixel width gives 320.0, not 320.5. The
// lens part carries both full sides, scaled by kPackedSideFactor.
CameraModel CentredCamera(Size size) {
  const auto half_width = static_cast<float>(size.width / 2);
  const auto half_height = static_cast<float>(size.height / 2);
  return {.intrinsics = {half_width, half_height, half_width, half_height},
          .lens = {.p1 = static_cast<float>(size.width) * kPackedSideFactor,
                   .p2 = static_cast<float>(size.height) * kPackedSideFactor}};
}

CalibRectRecord ParallelCameras(Size main_size, Size aux_size) {
  return {
      .main = CentredCamera(main_size), .aux = CentredCamera(aux_size), .translation = {10, 0, 0}};
}

// Both maps take the working size, while the builders also receive the full frame sizes. An error
// can leave `maps` partly filled, so the caller should pass a scratch object and not the
// estimator's own maps.
Status BuildWorkMaps(const DepthMapEstimator& estimator, const CalibRectRecord& record,
                     RectifyMaps& maps) {
  RETURN_IF_ERROR(maps.main.Allocate(estimator.working_size));
  RETURN_IF_ERROR(maps.aux.Allocate(estimator.working_size));
  if (!estimator.use_distortion) {
    return CalibRect_BuildMaps(estimator.main_size, estimator.aux_size, record, maps);
  }
  return CalibRect_BuildMapsProfile(estimator.main_size, estimator.aux_size, record,
                                    ProfileUse::kAllRadii, estimator.main_distortion,
                                    estimator.aux_distortion, maps);
}

// Stops the matcher before touching any state, so the callers can then refill or recarve the
// planes without a job still running on them. The rectification itself is not cleared;
// need_rectify only asks for a new one.
void StartOver(DepthMapEstimator& estimator) {
  estimator.matcher.Stop();
  estimator.need_rectify = true;
  estimator.first_frame = true;
  estimator.flat_scene = false;
  estimator.motion = {};
}

}  // namespace

DepthMapEstimator* DepthMapEstimator_Create(MemContext context, Size main_size, Size aux_size,
                                            EstimatorMode mode, const CaliRecord* calibration) {
  // Both limits are inclusive: sides of 9 and 16000 pass, 8 and 16001 do not. These tests come
  // before the allocation, so a refusal here has nothing to release.
  if (std::min(main_size.width, main_size.height) < kMinFrameSide) return nullptr;
  if (std::max(main_size.width, main_size.height) > kMaxFrameSide) return nullptr;
  if (mode != EstimatorMode::kPreview && mode != EstimatorMode::kCapture) return nullptr;

  void* memory = MMemAlloc(context, sizeof(DepthMapEstimator));
  if (!memory) return nullptr;
  // The object is built in memory taken from the context, so plain delete must never be used on
  // it. From here on the owner holds it, and each early return below runs
  // DepthMapEstimator_Destroy.
  EstimatorOwner estimator(new (memory) DepthMapEstimator{context, mode, main_size, aux_size,
                                                          WorkingSize_Fit(main_size, mode)});
  estimator->calibration =
      calibration ? CalibRect_FromRecord(*calibration) : ParallelCameras(main_size, aux_size);
  if (!estimator->matcher.CreatePool(context)) return nullptr;
  const bool preview = mode == EstimatorMode::kPreview;
  estimator->matcher.SetUpCensus(context, preview ? kPreviewCostScale : kCaptureCostScale, preview);
  if (AllocateWorkBlock(*estimator) != Status::kOk) return nullptr;
  // Gives the result image defined contents, so a caller who asks for it before the first Compute
  // sees an unknown map.
  MarkUnknown(estimator->planes.result);
  return estimator.release();
}

void DepthMapEstimator_Destroy(DepthMapEstimator* estimator) {
  if (!estimator) return;
  // The context is a field of the object being destroyed, yet it is needed to free the block, so
  // it is copied out before the destructor runs.
  const MemContext context = estimator->context;
  estimator->~DepthMapEstimator();
  MMemFree(context, estimator);
}

// The order matters. The matcher is stopped first, the scales follow from the new rotation, the
// matching size follows from the scales, and the work block is carved again once that size is
// stored. Whatever changes an input of MatchingScales has to come through here to take effect.
void DepthMapEstimator_SetRotation(DepthMapEstimator& estimator, int rotation) {
  StartOver(estimator);
  estimator.rotation = rotation;
  estimator.matching_scales =
      MatchingScales(estimator.working_size, estimator.mode, estimator.matcher_kind, rotation,
                     estimator.scale_mode);
  estimator.matching_size = MatchingSize(estimator.working_size, estimator.matching_scales);
  // Match maps made for the former matching size no longer fit, so they are marked as missing.
  estimator.has_match_maps = false;
  CarveWorkBlock(estimator);
}

void DepthMapEstimator_SetMatcher(DepthMapEstimator& estimator, MatcherKind matcher) {
  estimator.matcher_kind = matcher == MatcherKind::kHardware ? matcher : MatcherKind::kCensus;
}

// Going through SetRotation means that this call too waits for the matcher and drops the motion,
// even if the mode is unchanged.
void DepthMapEstimator_SetScaleMode(DepthMapEstimator& estimator, int scale_mode) {
  estimator.scale_mode = scale_mode;
  DepthMapEstimator_SetRotation(estimator, estimator.rotation);
}

void DepthMapEstimator_SetDistortion(DepthMapEstimator& estimator, const DistortionCoef& main,
                                     const DistortionCoef& aux, bool enable) {
  estimator.use_distortion = enable;
  // Switching off keeps the stored profiles and changes only the flag. Maps already built stay in
  // use either way until SetImageInfo builds new ones.
  if (!enable) return;
  estimator.main_distortion = main;
  estimator.aux_distortion = aux;
}

Status DepthMapEstimator_SetImageInfo(DepthMapEstimator& estimator, const CameraInfoRecord& info) {
  if (estimator.working_size.Empty()) return Status::kOk;  // Compute refuses it
  // The maps are built in a local and moved in only on success, so a failure leaves the estimator
  // with its former maps.
  RectifyMaps maps;
  RETURN_IF_ERROR(
      BuildWorkMaps(estimator, CalibRect_AdjustRecord(estimator.calibration, info), maps));
  estimator.work_maps = std::move(maps);
  return Status::kOk;
}

void DepthMapEstimator_SetFaces(DepthMapEstimator& estimator, const FaceSet& faces) {
  estimator.faces = FaceTable::CopyOf(faces);
}

void DepthMapEstimator_Reset(DepthMapEstimator& estimator) {
  // This must come first, for the planes filled below are shared with the matcher's jobs.
  StartOver(estimator);
  FillPlane(estimator.planes.result, kUnknownLevel);
  MarkUnknown(estimator.planes.last_map);
  FillPlane(estimator.planes.job_map, 0);
  estimator.faces = {};
}

ModuleVersionInfo Duoscan_GetVersion() {
  return {1,
          3,
          125231002,
          6353,
          "Quenor_Duoscan_1.3.125231002.6353",
          "08/08/2019",
          "Duoscan: the stereo library of Lumiset"};
}

}  // namespace lumiset
