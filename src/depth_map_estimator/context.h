// All that an estimator keeps from call to call.
#pragma once

#include "calibration/maps.h"
#include "depth_map_estimator/background_matcher.h"
#include "depth_map_estimator/image_process/remap.h"
#include "depth_map_estimator/rectification/auto_rectify.h"
#include "depth_map_estimator/sizes.h"

namespace lumiset {

// What a map shows where nothing is known: fairly far.
inline constexpr uint8_t kUnknownLevel = 200;

// Packed views into the work block.
struct EstimatorPlanes {
  // At the matching size. The maps take a pixel to its place in each camera's frame.
  PositionMaps<float> main_maps;
  PositionMaps<float> aux_maps;
  Plane8 last_map;     // of the last job that was collected
  Plane8 last_guide;   // the main camera's luma at that job
  Plane8 shifted_map;  // last_map, moved to the current frame
  Plane8 job_guide;

  // Likewise, but the matcher's while a job is pending.
  Plane8 job_main;
  Plane8 job_aux;
  Plane<Pixel3> job_color;
  Plane8 job_map;

  // At the working size.
  Plane<Pixel3> main_color;  // colour working images, which only the conversions to NV21 use
  Plane<Pixel3> aux_color;
  Plane8 stored_main;  // gray, kept for a caller that rectifies apart
  Plane8 stored_aux;
  Plane8 result;
  Plane8 result_copy8;
  Plane<uint16_t> result_copy16;
};

// How far the picture has moved since the first frame.
struct Motion {
  GlobalShift now;
  GlobalShift of_last_map;
  GlobalShift of_job;
  float blend_weight = 0.1f;  // of a new map against the last; it grows with the motion
};

struct DepthMapEstimator {
  MemContext context = kProcessHeap;
  EstimatorMode mode = EstimatorMode::kPreview;
  Size main_size;
  Size aux_size;
  Size working_size;

  MatcherKind matcher_kind = MatcherKind::kHardware;
  int scale_mode = 0;
  int rotation = 0;
  AxisScales matching_scales;
  Size matching_size;
  FaceTable faces;

  CalibRectRecord calibration;
  bool use_distortion = false;
  DistortionCoef main_distortion = {};
  DistortionCoef aux_distortion = {};
  RectifyMaps work_maps;  // calibrated, at the working size; empty until they are built

  // Once it has been applied, its homographies lead from the working to the matching size.
  Rectification rectification;
  RectificationCache best_rectification;
  bool need_rectify = true;
  bool has_match_maps = false;  // for the present matching size

  bool first_frame = true;  // until a job has produced a map
  bool flat_scene = false;  // as the last job that could tell has judged it
  Motion motion;

  Buffer<std::byte> work_block;
  EstimatorPlanes planes;
  ImageDescriptor result_image = {};
  ImageDescriptor main_color = {};  // over planes.main_color, in the frames' working format
  ImageDescriptor aux_color = {};
  DepthMapResult result_copy;

  // Last, so that a pending job ends before its planes are freed.
  BackgroundMatcher matcher;
};

// Sizes the block for any matching size up to the working size, and carves it.
Status AllocateWorkBlock(DepthMapEstimator& estimator);

// Sets the planes for the present matching size. Each keeps its place in the block.
void CarveWorkBlock(DepthMapEstimator& estimator);

// The colour working format for frames of `format`: packed 24-bit colours stay as they are, all
// else becomes luma first.
uint32_t ColorWorkingFormat(uint32_t format);

// Describes the colour working images as 24-bit images of `format`.
void DescribeColorImages(DepthMapEstimator& estimator, uint32_t format);

// Fills a map with kUnknownLevel. Its first two bytes, in which a reader may keep a state of its
// own, become 0.
void MarkUnknown(Plane8 map);

inline PositionMaps<const float> ViewOf(const SourceMap& map) { return {map.x, map.y}; }
inline PositionMaps<const float> ViewOf(PositionMaps<float> maps) { return {maps.x, maps.y}; }

}  // namespace lumiset
