/*
 * Turns one job's coarse disparities into the finished map through a fixed chain of in-place
 * passes over a shared set of planes. Allocate must succeed before the first Process. Process
 * judges the scene, weeds out and fills bad pixels, refines the map against a small colour guide
 * and publishes it at full size. The member scratch_ holds in turn the fill distances, the
 * unrefined map and the clipped map, so one use must end before the next begins. Two histories,
 * coarse and full, carry the last published result into the following job.
 */
#include "cvp/post_process/post_processor.h"

#include "cvp/post_process/levels.h"
#include "cvp/post_process/morphology.h"
#include "cvp/post_process/temporal_blend.h"
#include "depth_map_estimator/image_process/area_downscale.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/edge_aware_solver.h"
#include "depth_map_estimator/image_process/median_filter.h"
#include "depth_map_estimator/image_process/pair_contrast.h"
#include "depth_map_estimator/image_process/resize.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

// The comparison is strict, so a map with exactly three quarters of its pixels invalid is still
// processed.
constexpr float kMaxInvalidShare = 0.75f;
constexpr int kElementSide = 3;
constexpr int kMedianWindow = 3;
constexpr int kSmoothingIterations = 2;
constexpr float kSmoothingSigmaPixels = 60;
constexpr float kSmoothingSigmaLevels = 5;

// A doubtful contrast becomes kUndecided, which Process treats like a textured scene: kFlat alone
// stops the job.
SceneVerdict JudgeScene(const MatcherJob& job) {
  const PairContrast contrast = JudgePairContrast(job.main, job.aux);
  if (contrast == PairContrast::kDoubtful) return SceneVerdict::kUndecided;
  return contrast == PairContrast::kFlat ? SceneVerdict::kFlat : SceneVerdict::kTextured;
}

}  // namespace

Status PostProcessor::History::Allocate(Size size) {
  RETURN_IF_ERROR(map.Allocate(kProcessHeap, size));
  return guide.Allocate(kProcessHeap, size);
}

// Writes into `current` and leaves the stored planes as they are until Store.
void PostProcessor::History::BlendInto(Plane8 current, Plane<const Pixel3> colors,
                                       GlobalShift motion, float weight) const {
  CvpMap_TemporalBlend(current, colors, map, guide, motion, weight);
}

void PostProcessor::History::Store(ConstPlane8 current, Plane<const Pixel3> colors) const {
  CopyPlane(current, map.View());
  CopyPlane(colors, guide.View());
}

// The full history takes `match_size`, so job.map and job.main_color must have that size too; the
// work planes take the smaller output size.
Status PostProcessor::Allocate(Size match_size) {
  const Size size = OutputSizeFor(match_size);
  RETURN_IF_ERROR(Morph_SquareElement(kElementSide, element_));
  RETURN_IF_ERROR(guide_.Allocate(kProcessHeap, size));
  RETURN_IF_ERROR(confidence_.Allocate(kProcessHeap, size));
  RETURN_IF_ERROR(scratch_.Allocate(kProcessHeap, size));
  RETURN_IF_ERROR(coarse_history_.Allocate(size));
  return full_history_.Allocate(match_size);
}

Status PostProcessor::Process(Plane8 disparity, Plane8 validity, uint32_t max_disparity,
                              MatcherJob& job) {
  job.verdict = JudgeScene(job);
  if (job.verdict == SceneVerdict::kFlat) return Status::kFailure;

  const TrustedMap map = {disparity, validity, confidence_};
  const int near_level = ConvertDisparities(map, max_disparity);
  float invalid_share = 0;
  RETURN_IF_ERROR(DropSpecks(map, invalid_share));
  // The previous map is handed out as it was, without following the motion, and both histories
  // stay untouched for the next job.
  if (invalid_share > kMaxInvalidShare) {
    if (!has_history_) return Status::kFailure;
    CopyPlane(full_history_.map, job.map);
    return Status::kOk;
  }

  const FaceRegions faces(job.faces, job.frame_size, disparity.size());
  const int background = CutNearOutliers(map, near_level, invalid_share, job.rotation);
  FillHoles(map, faces.fill_mode(), background);
  RETURN_IF_ERROR(faces.Flatten(map, element_));
  // Refine reads guide_ for both the blend and the solver, so the guide must be of this job by
  // then.
  RETURN_IF_ERROR(BuildGuide(job.main_color));
  RETURN_IF_ERROR(Refine(map, faces, job));
  return Publish(map.values, job);
}

Status PostProcessor::BuildGuide(const ImageDescriptor& colors) {
  ImageDescriptor guide = DescribeImage(colors.format, AsBytes(guide_));
  guide.width = guide_.width;
  return DownScale_AreaToColor(kProcessHeap, colors, guide, kOutputFactor);
}

// Opening can take valid pixels away but adds none, so the count covers the pixels that were
// invalid before as well as the specks. With 6000 of 7500 pixels invalid the share is 0.8, which
// is over the limit.
Status PostProcessor::DropSpecks(const TrustedMap& map, float& invalid_share) const {
  PlaneBuffer<uint8_t> opened;
  RETURN_IF_ERROR(Morph_Open(map.validity, element_, opened));
  FillPlane(map.confidence, kMatchedConfidence);
  int invalid = 0;
  for (int i = 0; i < map.PixelCount(); ++i) {
    if (opened.data[i] == kValid) continue;
    map.Distrust(i);
    ++invalid;
  }
  invalid_share = static_cast<float>(invalid) / map.PixelCount();
  return Status::kOk;
}

// Pixels that the fill could not reach are marked kNotFilled in `distance` and take the
// background. Confidence is left alone, so filled pixels keep the low value that Distrust gave
// them.
void PostProcessor::FillHoles(const TrustedMap& map, FillMode mode, uint8_t background) const {
  const Plane8 distance = scratch_;
  CvpMap_FillHoles(map.values, map.validity, distance, kValid, mode);
  for (int i = 0; i < map.PixelCount(); ++i) {
    if (distance.data[i] == kNotFilled) map.values.data[i] = background;
  }
}

Status PostProcessor::Refine(const TrustedMap& map, const FaceRegions& faces,
                             const MatcherJob& job) const {
  if (has_history_) {
    // The motion is in pixels of the full map, and the coarse planes are smaller by kOutputFactor.
    const GlobalShift motion = {job.motion.x / kOutputFactor, job.motion.y / kOutputFactor};
    coarse_history_.BlendInto(map.values, guide_, motion, job.blend_weight);
  }
  // The distances of FillHoles are no longer needed, so scratch_ can keep the values that
  // RestoreHair needs once the solver has overwritten the map.
  const Plane8 unrefined = scratch_;
  CopyPlane(map.values, unrefined);
  RETURN_IF_ERROR(EdgeAwareSolver_Refine(kProcessHeap, guide_, map.values, map.confidence));
  faces.RestoreHair(map, unrefined);
  RETURN_IF_ERROR(MedianFilter_InPlace(kProcessHeap, map.values, kMedianWindow));
  return DomainTransform_SmoothMap(kProcessHeap, map.values, kSmoothingIterations,
                                   kSmoothingSigmaPixels, kSmoothingSigmaLevels);
}

// The histories are stored only once nothing can fail any more, so that they stay of one frame.
Status PostProcessor::Publish(ConstPlane8 map, const MatcherJob& job) {
  // Clipping works on a copy because the coarse history below takes the map unclipped.
  const Plane8 clipped = scratch_;
  CopyPlane(map, clipped);
  ClipRange(clipped);
  RETURN_IF_ERROR(Resize_BilinearU8(kProcessHeap, clipped, job.map));

  const auto colors = PlaneCast<const Pixel3>(PlaneBytes(job.main_color, 0));
  // Blending must come before Store, which overwrites the previous frame. What is stored is the
  // blended map, so older frames live on with a shrinking share: at a weight of 0.8, about 0.2 and
  // then 0.04.
  if (has_history_) full_history_.BlendInto(job.map, colors, job.motion, job.blend_weight);
  coarse_history_.Store(map, guide_);
  full_history_.Store(job.map, colors);
  has_history_ = true;
  return Status::kOk;
}

}  // namespace lumiset
