// From a pair of frames to the result image.

#include "depth_map_estimator/compute.h"

#include <optional>

#include "depth_map_estimator/context.h"
#include "depth_map_estimator/global_shift.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/pair_contrast.h"
#include "depth_map_estimator/image_process/resize.h"
#include "depth_map_estimator/image_process/warp_image.h"
#include "depth_map_estimator/rectification/check.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr int kLeastMatchingSide = 4;
constexpr float kLostShiftPixels = 100;  // from here on the last map says nothing about the frame
constexpr float kBlendWeightPerPixel = 0.08f;
constexpr float kMinBlendWeight = 0.2f;
constexpr float kMaxBlendWeight = 0.9f;

struct Frames {
  const ImageDescriptor& main;
  const ImageDescriptor& aux;
};

// Where the variants of Compute part ways.
struct ComputeRoad {
  bool check_rectification = true;     // else the caller rectifies apart
  std::optional<MatcherKind> matcher;  // the estimator's own unless given
  bool half_size_motion = true;        // else the motion is measured at the matching size
  bool warp_result = true;             // else the map is only resized into the result image
};

// The frames through the calibrated maps.
struct WorkingPair {
  // Does nothing the second time.
  Status Sample(const DepthMapEstimator& estimator, Frames frames) {
    // `aux` is the second to be allocated, so once it has pixels `main` has them too.
    if (!aux.Empty()) return Status::kOk;
    RETURN_IF_ERROR(main.Allocate(estimator.context, estimator.working_size));
    RETURN_IF_ERROR(aux.Allocate(estimator.context, estimator.working_size));
    Remap_ToGray(frames.main, main, ViewOf(estimator.work_maps.main));
    Remap_ToGray(frames.aux, aux, ViewOf(estimator.work_maps.aux));
    return Status::kOk;
  }

  PlaneBuffer<uint8_t> main;
  PlaneBuffer<uint8_t> aux;
};

// The calibrated maps are empty until they are built, so comparing their size with the working
// size also tells whether they exist.
bool IsSetUp(const DepthMapEstimator& estimator) {
  const Size matching = estimator.matching_size;
  return std::min(matching.width, matching.height) >= kLeastMatchingSide &&
         estimator.work_maps.main.size() == estimator.working_size;
}

// Waits for a pending job, and acts on what it says about the scene.
void FinishJob(DepthMapEstimator& estimator) {
  // An undecided verdict keeps what an earlier job said. A flat one also asks for a new
  // rectification; a later verdict that is not flat clears flat_scene but leaves need_rectify
  // standing.
  const SceneVerdict verdict = estimator.matcher.Finish();
  if (verdict == SceneVerdict::kUndecided) return;
  estimator.flat_scene = verdict == SceneVerdict::kFlat;
  if (estimator.flat_scene) estimator.need_rectify = true;
}

// The pair is sampled up front only when rectification is due; otherwise the check gets empty
// planes and the usual frame is spared two remaps.
EstimateStatus EnsureRectified(DepthMapEstimator& estimator, Frames frames, uint32_t flags) {
  WorkingPair pair;
  if (estimator.need_rectify && pair.Sample(estimator, frames) != Status::kOk) {
    return EstimateStatus::kOutOfMemory;
  }
  if (DepthMapEstimator_CheckRectification(estimator, pair.main, pair.aux, flags)) {
    return EstimateStatus::kOk;
  }
  // Needed for the contrast test when the pair was not sampled above. The test only chooses which
  // failure to report: a flat pair gives kFlatScene, another kNotRectified.
  if (pair.Sample(estimator, frames) != Status::kOk) return EstimateStatus::kOutOfMemory;
  const bool covered = JudgePairContrast(pair.main, pair.aux) == PairContrast::kFlat;
  return covered ? EstimateStatus::kFlatScene : EstimateStatus::kNotRectified;
}

// Samples the main frame's colours, and keeps their first channel as the job's guide.
ImageDescriptor SampleColor(const EstimatorPlanes& planes, const ImageDescriptor& main) {
  const Plane<Pixel3> color = planes.job_color;
  const ImageDescriptor image = DepthMapEstimator_SetColorPitches(planes, main.format);
  const size_t count = color.size().Area();
  // Gray frames reuse job_main, so the guide must have been copied there before. Both colour
  // differences get the neutral 128. The planes are packed, so one run over `count` pixels covers
  // them.
  if (main.format == TD_COLOR_FMT_GRAY) {
    std::transform(planes.job_main.data, planes.job_main.data + count, color.data,
                   [](uint8_t luma) {
                     return Pixel3{{luma, 128, 128}};
                   });
  } else {
    Remap_ColorWorkingImage(main, image, ViewOf(planes.main_maps));
  }
  // The guide comes from the colour image and not from job_main, so for packed colours that stay
  // as they are it holds their first channel.
  std::transform(color.data, color.data + count, planes.job_guide.data,
                 [](const Pixel3& pixel) { return pixel.channel[0]; });
  return image;
}

// `guide` is the main frame at the matching size.
void StartJob(DepthMapEstimator& estimator, Frames frames, ConstPlane8 guide,
              const ComputeRoad& road) {
  // Writes planes that belong to the matcher while a job is pending, so it may be called only when
  // none is.
  const EstimatorPlanes& planes = estimator.planes;
  CopyPlane(guide, planes.job_main);
  Remap_ToGray(frames.aux, planes.job_aux, ViewOf(planes.aux_maps));
  Motion& motion = estimator.motion;
  // Marks which frame the job's map will belong to. CollectMap needs this later, when `now` may
  // have moved on by several frames.
  motion.of_job = motion.now;
  estimator.matcher.Start(road.matcher.value_or(estimator.matcher_kind),
                          {.main = planes.job_main,
                           .aux = planes.job_aux,
                           .main_color = SampleColor(planes, frames.main),
                           .map = planes.job_map,
                           .rotation = estimator.rotation,
                           .min_disparity = estimator.rectification.range.min,
                           .max_disparity = estimator.rectification.range.max,
                           .faces = estimator.faces,
                           .frame_size = SizeOf(frames.main),
                           .motion = motion.of_job - motion.of_last_map,
                           .blend_weight = motion.blend_weight});
}

EstimateStatus MatchFirstFrame(DepthMapEstimator& estimator, Frames frames, ConstPlane8 guide,
                               const ComputeRoad& road) {
  // There is no earlier map to show, so this call waits for its own job instead of leaving it to
  // the background.
  StartJob(estimator, frames, guide, road);
  FinishJob(estimator);
  if (estimator.flat_scene) return EstimateStatus::kFlatScene;
  const Status outcome = estimator.matcher.outcome();
  if (outcome == Status::kOutOfMemory) return EstimateStatus::kOutOfMemory;
  if (outcome != Status::kOk) return EstimateStatus::kNotRectified;
  // The map belongs to this very frame and needs no shift. last_map is left for the next call,
  // which collects the same job.
  CopyPlane(estimator.planes.job_map, estimator.planes.shifted_map);
  // Reached on success only: after a flat scene or a failed job the next call matches and waits
  // again.
  estimator.first_frame = false;
  return EstimateStatus::kOk;
}

// Makes the finished job's map the last one. `guess` becomes the motion since that job's frame;
// where that was the previous frame, the motion is expected to go on as before.
void CollectMap(DepthMapEstimator& estimator, GlobalShift& guess) {
  // Copies are needed because the next job overwrites job_map and job_guide.
  CopyPlane(estimator.planes.job_map, estimator.planes.last_map);
  CopyPlane(estimator.planes.job_guide, estimator.planes.last_guide);
  Motion& motion = estimator.motion;
  motion.of_last_map = motion.of_job;
  const GlobalShift since_job = motion.now - motion.of_job;
  // Each axis is judged by itself. With of_job at 14 and `now` at 17 the guess becomes 3. With
  // both at 14 it keeps the caller's value, say 4 from a last map at 10, as the forecast for the
  // coming frame.
  if (since_job.x != 0) guess.x = since_job.x;
  if (since_job.y != 0) guess.y = since_job.y;
}

// Improves `shift`, the motion from the last map's frame to the guide's.
Status MeasureShift(const DepthMapEstimator& estimator, ConstPlane8 guide, GlobalShift& shift,
                    const ComputeRoad& road) {
  const EstimatorPlanes& planes = estimator.planes;
  // At the matching size the estimate needs no buffers of its own, so this road cannot fail.
  if (!road.half_size_motion) {
    shift = GlobalShift_Estimate(planes.last_guide, guide, planes.last_map, shift, 1);
    return Status::kOk;
  }
  const auto halve = [&](ConstPlane8 plane, PlaneBuffer<uint8_t>& half) {
    RETURN_IF_ERROR(half.Allocate(estimator.context, plane.size().Halved()));
    return Resize_BilinearPlane(kProcessHeap, plane, half);
  };
  PlaneBuffer<uint8_t> previous, current, map;
  RETURN_IF_ERROR(halve(estimator.planes.last_guide, previous));
  RETURN_IF_ERROR(halve(guide, current));
  RETURN_IF_ERROR(halve(estimator.planes.last_map, map));
  // The guess is halved to fit the half-size planes and the result doubled back: a shift of 12
  // enters as 6, and an answer of 6.5 leaves as 13.
  shift = GlobalShift_Estimate(previous, current, map, shift * 0.5f, 1) * 2;
  return Status::kOk;
}

EstimateStatus FollowMotion(DepthMapEstimator& estimator, Frames frames, ConstPlane8 guide,
                            bool matcher_idle, const ComputeRoad& road) {
  Motion& motion = estimator.motion;
  GlobalShift shift = motion.now - motion.of_last_map;
  // The map of a failed job, or of one in a flat scene, is dropped, and the older last_map goes on
  // being shifted. Collecting precedes MeasureShift, which compares against last_guide and
  // last_map.
  if (matcher_idle && estimator.matcher.outcome() == Status::kOk && !estimator.flat_scene) {
    CollectMap(estimator, shift);
  }
  if (MeasureShift(estimator, guide, shift, road) != Status::kOk) {
    return EstimateStatus::kOutOfMemory;
  }
  // Built from the last map's position rather than added to the previous `now`, so errors of the
  // frames in between do not pile up. Out of memory above leaves `now` as it was.
  motion.now = motion.of_last_map + shift;
  motion.blend_weight =
      std::clamp(kBlendWeightPerPixel * Reach(shift), kMinBlendWeight, kMaxBlendWeight);

  if (Reach(shift) < kLostShiftPixels) {
    GlobalShift_Apply(estimator.planes.last_map, estimator.planes.shifted_map, shift);
  } else {
    // last_map itself stays, so a later frame whose shift is below the limit can use it again.
    FillPlane(estimator.planes.shifted_map, kUnknownLevel);
  }
  // Comes last, since the job takes its motion and blend weight from the values set above. While
  // the matcher is busy, a frame gets just the shifted map and starts nothing.
  if (matcher_idle) StartJob(estimator, frames, guide, road);
  return EstimateStatus::kOk;
}

// Leaves the frames' map in the shifted map.
EstimateStatus UpdateMap(DepthMapEstimator& estimator, Frames frames, uint32_t flags,
                         const ComputeRoad& road) {
  if (!IsSetUp(estimator)) return EstimateStatus::kNotRectified;
  // Asked once: a job that ends during this call is left for the next.
  const bool matcher_idle = !estimator.matcher.IsBusy();
  if (matcher_idle) FinishJob(estimator);

  if (road.check_rectification) {
    const EstimateStatus rectified = EnsureRectified(estimator, frames, flags);
    if (rectified != EstimateStatus::kOk) return rectified;
  } else if (!estimator.has_match_maps) {
    return EstimateStatus::kNotRectified;
  }

  // A buffer apart from job_main, which may still be in the matcher's hands while this frame is
  // followed.
  PlaneBuffer<uint8_t> guide;
  if (guide.Allocate(estimator.context, estimator.matching_size) != Status::kOk) {
    return EstimateStatus::kOutOfMemory;
  }
  Remap_ToGray(frames.main, guide, ViewOf(estimator.planes.main_maps));
  return estimator.first_frame ? MatchFirstFrame(estimator, frames, guide, road)
                               : FollowMotion(estimator, frames, guide, matcher_idle, road);
}

// The homography leads from the working to the matching size, that is from a pixel of `dst` to its
// place in `map`, so it is passed on without inverting it.
void WarpToWorkingImage(const DepthMapEstimator& estimator, ConstPlane8 map, Plane8 dst) {
  constexpr uint8_t kFill = 0;
  Homography_WarpImage(map, dst, estimator.rectification.homographies.first, 1, {}, &kFill);
}

bool AreUsable(const ImageDescriptor& main, const ImageDescriptor& aux) {
  // Of the auxiliary frame only the first plane is read.
  return main.format == aux.format && CanRemap(main.format) && IsWellFormed(main) && aux.plane[0];
}

EstimateStatus ComputeBy(DepthMapEstimator& estimator, Frames frames, uint32_t flags,
                         const ComputeRoad& road) {
  if (!AreUsable(frames.main, frames.aux)) return EstimateStatus::kBadArgument;
  DescribeColorImages(estimator, ColorWorkingFormat(frames.main.format));
  // Done before anything can fail further on, so an error leaves a map of unknown level and not
  // the last frame's. Bad arguments return earlier and leave the old result standing.
  MarkUnknown(estimator.planes.result);
  const EstimateStatus status = UpdateMap(estimator, frames, flags, road);
  if (status != EstimateStatus::kOk) return status;
  // With kComputeSkipWarp the result image stays marked unknown, and the new map is found in
  // shifted_map alone.
  if (!(flags & kComputeSkipWarp)) {
    if (road.warp_result) {
      DepthMapEstimator_WarpBack(estimator);
    } else if (Resize_BilinearPlane(estimator.context, estimator.planes.shifted_map,
                                    estimator.planes.result) != Status::kOk) {
      return EstimateStatus::kOutOfMemory;
    }
  }
  // A flat verdict from an earlier job does not stop the map from being written; the status only
  // warns about it.
  return estimator.flat_scene ? EstimateStatus::kFlatScene : EstimateStatus::kOk;
}

}  // namespace

EstimateStatus DepthMapEstimator_Compute(DepthMapEstimator& estimator, const ImageDescriptor& main,
                                         const ImageDescriptor& aux, uint32_t flags) {
  return ComputeBy(estimator, {main, aux}, flags, {});
}

EstimateStatus DepthMapEstimator_ComputeFullSize(DepthMapEstimator& estimator,
                                                 const ImageDescriptor& main,
                                                 const ImageDescriptor& aux, uint32_t flags) {
  return ComputeBy(
      estimator, {main, aux}, flags,
      {.matcher = MatcherKind::kCensus, .half_size_motion = false, .warp_result = false});
}

EstimateStatus DepthMapEstimator_ComputePrepared(DepthMapEstimator& estimator,
                                                 const ImageDescriptor& main,
                                                 const ImageDescriptor& aux, uint32_t flags) {
  // Read before ComputeBy, which may finish a job that sets need_rectify; such a request takes
  // effect at the next call.
  if (!estimator.need_rectify) {
    return ComputeBy(
        estimator, {main, aux}, flags,
        {.check_rectification = false, .matcher = MatcherKind::kCensus, .half_size_motion = false});
  }
  if (!AreUsable(main, aux)) return EstimateStatus::kBadArgument;
  if (estimator.work_maps.main.size() != estimator.working_size) {
    return EstimateStatus::kNotRectified;
  }
  // This branch neither waits for a pending job nor touches the result image.
  Remap_ToGray(main, estimator.planes.stored_main, ViewOf(estimator.work_maps.main));
  Remap_ToGray(aux, estimator.planes.stored_aux, ViewOf(estimator.work_maps.aux));
  return EstimateStatus::kStoredForRectify;
}

Status DepthMapEstimator_SmoothAndWarp(DepthMapEstimator& estimator) {
  constexpr int kIterations = 2;
  constexpr float kSigmaSpace = 60;
  constexpr float kSigmaRange = 30;
  // job_map is the matcher's until its job ends, so smoothing it earlier would race with the job.
  // If smoothing fails, the result image is not rewritten.
  FinishJob(estimator);
  RETURN_IF_ERROR(DomainTransform_SmoothMap(estimator.context, estimator.planes.job_map,
                                            kIterations, kSigmaSpace, kSigmaRange));
  DepthMapEstimator_WarpBack(estimator);
  return Status::kOk;
}

ImageDescriptor DepthMapEstimator_SetColorPitches(const EstimatorPlanes& planes,
                                                  uint32_t frame_format) {
  const Plane<Pixel3> color = planes.job_color;
  // The record points into job_color, so it is good only until the planes are carved anew.
  return {ColorWorkingFormat(frame_format),
          color.width,
          color.height,
          {AsBytes(color).data},
          {static_cast<int32_t>(color.stride)}};
}

void DepthMapEstimator_WarpBack(DepthMapEstimator& estimator) {
  WarpToWorkingImage(estimator, estimator.planes.shifted_map, estimator.planes.result);
}

Status DepthMapEstimator_WarpJobMap(DepthMapEstimator& estimator) {
  FinishJob(estimator);
  PlaneBuffer<uint8_t> warped;
  // Warping reads from places other than the pixel it writes, so it goes through a second buffer.
  // If that cannot be had, job_map stays unchanged.
  RETURN_IF_ERROR(warped.Allocate(kProcessHeap, estimator.matching_size));
  WarpToWorkingImage(estimator, estimator.planes.job_map, warped);
  CopyPlane(warped, estimator.planes.job_map);
  return Status::kOk;
}

}  // namespace lumiset
