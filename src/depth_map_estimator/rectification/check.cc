/*
 * Decides when a pair must be rectified anew and makes the result ready for the matcher.
 * AutoRectify leaves homographies and a range at the working size; ApplyRectification then fills
 * the matching maps from them and converts both to the matching size. The estimator's need_rectify
 * and has_match_maps flags carry the state from one call to the next.
 * DepthMapEstimator_CheckRectification also judges the range, while DepthMapEstimator_Rerectify
 * accepts whatever was found.
 */
#include "depth_map_estimator/rectification/check.h"

#include "depth_map_estimator/context.h"
#include "depth_map_estimator/rectification/match_maps.h"

namespace lumiset {
namespace {

constexpr DisparityRange kFixedRange = {-30, 90};
constexpr int kLeastCaptureSpan = 35;
constexpr int kMaxUsableSpan = 60;
constexpr int kLeastUsableMax = -20;

// The span is settled before scaling, with the lower end held, so the least span shrinks with the
// scale too. At 0.5, -25..-5 is first widened to -25..10 and then becomes -12..5, as the cast
// rounds towards 0.
DisparityRange ScaledForCapture(DisparityRange range, float scale) {
  const int span = range.Span() > kMaxDisparities ? kMaxDisparities - 1
                                                  : std::max(range.Span(), kLeastCaptureSpan);
  const auto scaled = [=](int end) { return static_cast<int>(static_cast<float>(end) * scale); };
  return {scaled(range.min), scaled(range.min + span)};
}

// Trades the fixed margin for one in proportion to the features' own range.
DisparityRange TightenedForPreview(DisparityRange range, int rotation) {
  const DisparityRange features = {range.min + kRangeMargin, range.max - kRangeMargin};
  const int margin = (rotation == 3 ? 2 : 1) * features.Span() / 3 + 2;
  return {features.min - margin, features.max + margin};
}

// For DepthMapEstimator_Rerectify: the fixed margin is given up and some more, and the levels come
// in fours.
DisparityRange NarrowedForPreview(DisparityRange range) {
  constexpr int kNarrowing = 15;
  constexpr int kLevelMultiple = 4;
  const DisparityRange narrowed = {range.min + kNarrowing, range.max - kNarrowing};
  // Adding four to the span and rounding down rounds the number of levels up: -30..20 narrows to
  // -15..5, whose 21 levels become 24, so the result is -15..8. A reversed range still gets four
  // levels.
  const int levels = std::clamp(RoundDown(narrowed.Span() + kLevelMultiple, kLevelMultiple),
                                kLevelMultiple, kMaxDisparities);
  return {narrowed.min, narrowed.min + levels - 1};
}

// Must run once for each successful AutoRectify: the homographies and range are replaced by their
// scaled forms, and a second run would scale them again.
template <typename ToSearch>
void ApplyRectification(DepthMapEstimator& estimator, const ToSearch& to_search) {
  Rectification& found = estimator.rectification;
  const AxisScales scales = estimator.matching_scales;
  const auto apply = [&](const SourceMap& calibrated, PositionMaps<float> maps, Homography& h,
                         float image_scale) {
    // `h` goes in as the working-size homography and comes back as the whole transform from
    // calibrated to matching positions. The inverse of `image_scale` takes the auxiliary image's
    // own scale out, as was done to its matches.
    h = RectifyMaps_FromHomography(ViewOf(calibrated), maps, h, estimator.rotation, scales,
                                   {1 / image_scale, 1 / image_scale});
  };
  apply(estimator.work_maps.main, estimator.planes.main_maps, found.homographies.first, 1);
  apply(estimator.work_maps.aux, estimator.planes.aux_maps, found.homographies.second,
        found.aux_scale);
  // Disparities run along the baseline, so a vertical one takes the scale of y.
  found.range =
      to_search(found.range, HasVerticalBaseline(estimator.rotation) ? scales.y : scales.x);
  estimator.has_match_maps = true;
}

// Turns down reversed and single-level ranges, those that are too wide, and those that end too far
// below 0, such as -60..-25.
bool IsUsable(DisparityRange range) {
  return range.Span() > 0 && range.Span() <= kMaxUsableSpan && range.max >= kLeastUsableMax;
}

}  // namespace

DisparityRange RangeToSearch(DisparityRange measured, EstimatorMode mode, int rotation,
                             float scale) {
  const DisparityRange range = mode == EstimatorMode::kCapture
                                   ? ScaledForCapture(measured, scale)
                                   : TightenedForPreview(measured, rotation);
  // The lower end is kept when there are too many levels: a preview's -42..25 is cut to -42..21,
  // which is 64 levels.
  return {range.min, std::min(range.max, range.min + kMaxDisparities - 1)};
}

bool DepthMapEstimator_CheckRectification(DepthMapEstimator& estimator, ConstPlane8 main,
                                          ConstPlane8 aux, uint32_t flags) {
  // Other flags leave a needed rectification pending, and the maps and range at hand are judged
  // instead. If AutoRectify fails, need_rectify stays set for the next call.
  if (estimator.need_rectify && (flags == 0 || flags == kComputeFixedRange)) {
    if (!DepthMapEstimator_AutoRectify(estimator, main, aux)) return false;
    ApplyRectification(estimator, [&](DisparityRange measured, float scale) {
      return RangeToSearch(measured, estimator.mode, estimator.rotation, scale);
    });
  }
  DisparityRange& range = estimator.rectification.range;
  if (flags & kComputeFixedRange) range = kFixedRange;
  if (estimator.has_match_maps && IsUsable(range)) return true;
  estimator.need_rectify = true;
  return false;
}

bool DepthMapEstimator_Rerectify(DepthMapEstimator& estimator) {
  if (!estimator.need_rectify) return true;
  // The homographies are found in working-size coordinates, so calibrated maps of another size
  // can't be combined with them.
  if (estimator.work_maps.main.size() != estimator.working_size) return false;
  if (!DepthMapEstimator_AutoRectify(estimator, estimator.planes.stored_main,
                                     estimator.planes.stored_aux)) {
    return false;
  }
  ApplyRectification(estimator, [&](DisparityRange measured, float scale) {
    return estimator.mode == EstimatorMode::kPreview
               ? NarrowedForPreview(measured)
               : RangeToSearch(measured, estimator.mode, estimator.rotation, scale);
  });
  return true;
}

}  // namespace lumiset
