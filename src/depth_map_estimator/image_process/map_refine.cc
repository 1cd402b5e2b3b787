/*
 * Cleans up 8-bit maps in which levels from a threshold upwards count as holes. The half-size and
 * full-size refinements share one solve along the guide's edges, steered by a confidence that pins
 * valid pixels and frees holes; the first samples the map down, the second bridges short holes
 * beforehand. Apart from these, one function compares the map's top levels with those around a
 * point and keeps its state inside the map between calls, and another blends in a second map by
 * the likeness of two guides.
 */
#include "depth_map_estimator/image_process/map_refine.h"

#include <algorithm>
#include <cmath>

#include "base/histogram.h"
#include "depth_map_estimator/image_process/color_ops.h"
#include "depth_map_estimator/image_process/domain_transform.h"
#include "depth_map_estimator/image_process/edge_aware_solver.h"
#include "depth_map_estimator/image_process/hole_fill.h"
#include "depth_map_estimator/image_process/median_filter.h"
#include "imagelib/image.h"

namespace lumiset {
namespace {

constexpr float kValidConfidence = 0.999f;
constexpr float kHoleConfidence = 0.001f;
constexpr int kWideThreshold = 160;  // for a guide of wide proportions
constexpr int kThreshold = 200;
constexpr float kWideProportion = 1.5f;
constexpr uint8_t kHalfHoleLevel = 205;
constexpr int kMedianWindow = 3;
constexpr float kSmoothSpace = 60;
constexpr float kSmoothRange = 5;
constexpr int kLeastValidShare = 10;  // one pixel in this many
constexpr int kStubScale = 8;

constexpr uint8_t kSpreadStateMark = 0xA1;
constexpr int kSpreadHoldCalls = 10;
constexpr int kSpreadTopShare = 50;  // one pixel in this many
constexpr int kSpreadSampleStep = 2;

constexpr int kBlendRadius = 3;
constexpr float kOwnShare = 0.8f;

// The comparison is strict: 1920 x 1080 is above 1.5 and takes 160, while 1200 x 800 is exactly
// 1.5 and takes 200.
int ThresholdFor(Size guide) {
  const int longer = std::max(guide.width, guide.height);
  const int shorter = std::min(guide.width, guide.height);
  return static_cast<float>(longer) > kWideProportion * static_cast<float>(shorter) ? kWideThreshold
                                                                                    : kThreshold;
}

// Valid pixels are held almost fixed, and holes take nearly everything from their neighbours. This
// has to run before the solver changes the levels that tell the two apart.
Status ConfidenceOf(MemContext context, ConstPlane8 map, int threshold,
                    PlaneBuffer<float>& confidence) {
  RETURN_IF_ERROR(confidence.Allocate(context, map.size()));
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      confidence.At(x, y) = map.At(x, y) < threshold ? kValidConfidence : kHoleConfidence;
    }
  }
  return Status::kOk;
}

// Solves for the map with the guide's edges, then takes out specks and smooths it.
Status SolveWith(MemContext context, Plane<const Pixel3> guide, Plane8 map,
                 Plane<const float> confidence, int smoothings) {
  // A solve that does not converge still returns success with the map as it was, so the median and
  // the smoothing then work on unsolved levels.
  RETURN_IF_ERROR(EdgeAwareSolver_Refine(context, guide, map, confidence));
  RETURN_IF_ERROR(MedianFilter_InPlace(context, map, kMedianWindow));
  return DomainTransform_SmoothMap(context, map, smoothings, kSmoothSpace, kSmoothRange);
}

Status Solve(MemContext context, Plane<const Pixel3> guide, Plane8 map, int threshold,
             int smoothings) {
  PlaneBuffer<float> confidence;
  RETURN_IF_ERROR(ConfidenceOf(context, map, threshold, confidence));
  return SolveWith(context, guide, map, confidence, smoothings);
}

// The guide at half its size, as BGR.
Status HalfGuide(MemContext context, const ImageDescriptor& guide, PlaneBuffer<Pixel3>& bgr) {
  const Size half_size = SizeOf(guide).Halved();
  RETURN_IF_ERROR(bgr.Allocate(context, half_size));
  const ImageDescriptor half_guide = {TD_COLOR_FMT_BGR24,
                                      half_size.width,
                                      half_size.height,
                                      {AsBytes<Pixel3>(bgr).data},
                                      {static_cast<int32_t>(bgr.stride)}};
  return Image_ResizeToBGR(context, 0.5f, 0.5f, guide, half_guide);
}

// Every second pixel of every second row of `map`, inverted where it is valid and kHalfHoleLevel
// elsewhere, and the confidence of each. The inverted levels all lie above 255 - threshold, so the
// confidence is taken from the map's own levels.
void SampleHalf(ConstPlane8 map, int threshold, Plane8 half, Plane<float> confidence) {
  for (int y : half.Rows()) {
    for (int x = 0; x < half.width; ++x) {
      const uint8_t level = map.At(2 * x, 2 * y);
      // With a threshold of 200, level 0 becomes 255 and level 199 becomes 56, while a hole
      // becomes 205 whatever its level.
      half.At(x, y) = level < threshold ? static_cast<uint8_t>(255 - level) : kHalfHoleLevel;
      confidence.At(x, y) = level < threshold ? kValidConfidence : kHoleConfidence;
    }
  }
}

// Each pixel of `half` into the 2 x 2 block of `map` over it; an odd last row or column repeats.
void SpreadBack(ConstPlane8 half, Plane8 map) {
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      map.At(x, y) = half.At(std::min(x / 2, half.width - 1), std::min(y / 2, half.height - 1));
    }
  }
}

}  // namespace

// Works on a half-size copy and writes the map only at the end, so a failure leaves it untouched.
// On success its levels come back inverted, high where they were low, unlike those of
// DepthMap_RefineFull.
Status DepthMap_RefineHalf(MemContext context, Plane8 map, const ImageDescriptor& guide) {
  if (SizeOf(guide) != map.size()) return Status::kInvalidArgument;
  const int threshold = ThresholdFor(SizeOf(guide));
  PlaneBuffer<uint8_t> half;
  PlaneBuffer<Pixel3> bgr;
  PlaneBuffer<float> confidence;
  RETURN_IF_ERROR(half.Allocate(context, map.size().Halved()));
  RETURN_IF_ERROR(HalfGuide(context, guide, bgr));
  RETURN_IF_ERROR(confidence.Allocate(context, half.size()));
  SampleHalf(map, threshold, half, confidence);
  RETURN_IF_ERROR(SolveWith(context, bgr, half, confidence, 1));
  SpreadBack(half, map);
  return Status::kOk;
}

Status DepthMap_RefineFull(MemContext context, Plane<const Pixel3> guide, Plane8 map) {
  if (guide.size() != map.size() || map.width < 3 || map.height < 3) {
    return Status::kInvalidArgument;
  }
  const int threshold = ThresholdFor(guide.size());
  size_t valid = 0;
  for (int y : map.Rows()) {
    valid += std::count_if(map.Row(y), map.Row(y) + map.width,
                           [&](uint8_t level) { return level < threshold; });
  }
  // Of 1000 pixels at least 100 must be valid. With 99 the map is given up before anything has
  // been written to it.
  if (valid * kLeastValidShare < map.size().Area()) return Status::kFailure;

  // Outer pixels take the values of their inner neighbours, columns before rows, so that a corner
  // gets the pixel one step in from both sides.
  for (int y : map.Rows()) {
    map.At(0, y) = map.At(1, y);
    map.At(map.width - 1, y) = map.At(map.width - 2, y);
  }
  std::copy_n(map.Row(1), map.width, map.Row(0));
  std::copy_n(map.Row(map.height - 2), map.width, map.Row(map.height - 1));

  PlaneBuffer<uint8_t> mask, dist;
  RETURN_IF_ERROR(mask.Allocate(context, map.size()));
  RETURN_IF_ERROR(dist.Allocate(context, map.size()));
  for (int y : map.Rows()) {
    // Taken after the border is copied, since HoleFill_RunLength measures its column distances
    // from this mask before it turns the border into holes.
    for (int x = 0; x < map.width; ++x) mask.At(x, y) = map.At(x, y) >= threshold;
  }
  HoleFill_RunLength(map, mask, dist, threshold);
  // Bridged pixels now count as valid, and holes too long to bridge are still at or above the
  // threshold and get the low confidence.
  return Solve(context, guide, map, threshold, 2);
}

Status DepthMap_RefineStub(MemContext context, Plane<const Pixel3> guide, Plane8 map, int mode) {
  if (guide.size() != map.size()) return Status::kInvalidArgument;
  if (mode != 0) return Status::kUnsupportedFormat;
  PlaneBuffer<int32_t> wide;
  RETURN_IF_ERROR(wide.Allocate(context, map.size()));
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) wide.At(x, y) = map.At(x, y) * kStubScale;
  }
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x)
      map.At(x, y) = static_cast<uint8_t>(wide.At(x, y) / kStubScale);
  }
  return Status::kOk;
}

bool DepthMap_FocusSpreadHysteresis(Plane8 map, Point at) {
  const size_t count = map.size().Area();
  // The state below takes three bytes. With `at` inside the map its own sample always counts, so
  // the mean never divides by 0.
  if (count < 3 || !Rect{0, 0, map.width, map.height}.Contains(at)) return false;
  const Histogram histogram = Histogram::Of(map);
  const int top_level =
      histogram.FirstExceeding(static_cast<uint32_t>(count / kSpreadTopShare), 255, 0).value_or(0);
  int sum = 0, samples = 0;
  for (const Point offset : {Point{0, 0}, Point{-kSpreadSampleStep, 0}, Point{kSpreadSampleStep, 0},
                             Point{0, -kSpreadSampleStep}, Point{0, kSpreadSampleStep}}) {
    const Point p = {at.x + offset.x, at.y + offset.y};
    if (p.x < 0 || p.y < 0 || p.x >= map.width || p.y >= map.height) continue;
    sum += map.At(p.x, p.y);
    ++samples;
  }
  // At the corner (0, 0) three of the five samples remain. If they sum to 300 the mean is 100, and
  // the top level must be above 101.
  const bool spread = static_cast<float>(top_level) > static_cast<float>(sum) / samples + 1;

  // The state lives in the first bytes of the map, which the next call reads back.
  uint8_t* state = map.Row(0);
  // The bytes are a mark that a state exists, the answer in force and the number of disagreeing
  // calls in a row. They replace the levels of three pixels, and without the mark this call's
  // answer is taken at once.
  if (state[0] != kSpreadStateMark) {
    state[0] = kSpreadStateMark;
    state[1] = spread;
    state[2] = 0;
  } else if (spread == static_cast<bool>(state[1])) {
    // One agreeing call starts the count again, so the answer turns only on the tenth disagreeing
    // call in a row.
    state[2] = 0;
  } else if (++state[2] >= kSpreadHoldCalls) {
    state[1] = spread;
    state[2] = 0;
  }
  return state[1] != 0;
}

// `other` must not share memory with `map`, or pixels already blended would feed into later
// windows. The other planes are read at the map's coordinates and must be at least as large.
void Map_GuidedBlend7(Plane8 map, ConstPlane8 guide, ConstPlane8 other, ConstPlane8 other_guide) {
  for (int y : map.Rows()) {
    for (int x = 0; x < map.width; ++x) {
      const int centre = guide.At(x, y);
      float sum = 0, weights = 0;
      for (int j = std::max(y - kBlendRadius, 0); j <= std::min(y + kBlendRadius, map.height - 1);
           ++j) {
        for (int i = std::max(x - kBlendRadius, 0); i <= std::min(x + kBlendRadius, map.width - 1);
             ++i) {
          // Equal guide levels weigh 1 and a difference of 9 weighs 0.1. No weight is 0, so the
          // division by their sum below is defined.
          const float weight =
              1.0f / static_cast<float>(1 + std::abs(centre - other_guide.At(i, j)));
          sum += weight * other.At(i, j);
          weights += weight;
        }
      }
      // An own level of 100 and a window mean of 150 give 80 + 30 = 110.
      const float blended = kOwnShare * map.At(x, y) + (1 - kOwnShare) * (sum / weights);
      map.At(x, y) = static_cast<uint8_t>(std::clamp(std::lround(blended), 0L, 255L));
    }
  }
}

}  // namespace lumiset
