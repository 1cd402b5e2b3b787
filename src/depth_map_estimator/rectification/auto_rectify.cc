/*
 * Turns feature matches between two gray images into homographies, a disparity range and an
 * auxiliary scale, all kept in the estimator's rectification. The matches are cut down to inliers,
 * their scale is measured and taken out, and then the solver gets them; each step relies on the
 * one before. A preview goes through the cached best solution, while a capture that can't be
 * solved continues with default homographies. Everything here is at the working size, and
 * ApplyRectification later takes it to the matching size.
 */
#include "depth_map_estimator/rectification/auto_rectify.h"

#include <cstdio>

#include "depth_map_estimator/context.h"
#include "epipolar_rectify/ransac_fundam.h"
#include "epipolar_rectify/rectify.h"
#include "surf_matcher/surf_matcher.h"

namespace lumiset {
namespace {

constexpr size_t kLeastMatches = 14;
constexpr size_t kLeastInliers = 8;
constexpr float kMaxScaleVariance = 0.0001f;
constexpr float kAgeingPixels = 0.5f;
constexpr DisparityRange kFallbackRange = {-60, 20};

// Moves the inliers to the front, in their order, and cuts `matches` down to them.
Status KeepInliers(MemContext context, std::span<SurfMatch>& matches) {
  Buffer<bool> is_inlier;
  RETURN_IF_ERROR(is_inlier.AllocateZeroed(context, matches.size()));
  FMatrix_RANSAC_3_Point(matches, is_inlier.Span());
  size_t kept = 0;
  for (size_t i = 0; i < matches.size(); ++i) {
    // `kept` never passes `i`, so no unread match is overwritten. The span shrinks, but the
    // caller's buffer still owns the storage.
    if (is_inlier[i]) matches[kept++] = matches[i];
  }
  matches = matches.first(kept);
  return Status::kOk;
}

// Takes the auxiliary image's scale out of the matches, about the centre of `size`.
void UndoAuxScale(std::span<SurfMatch> matches, float scale, Size size) {
  const auto centre_x = static_cast<float>(size.width / 2);
  const auto centre_y = static_cast<float>(size.height / 2);
  for (SurfMatch& match : matches) {
    match.x1 = (match.x1 - centre_x) / scale + centre_x;
    match.y1 = (match.y1 - centre_y) / scale + centre_y;
  }
}

// A preview fails here with its homographies and range untouched. A capture succeeds with the
// default ones; the caller returns at once, so this range does not go through MiddleOf.
bool FallBack(DepthMapEstimator& estimator) {
  if (estimator.mode == EstimatorMode::kPreview) return false;
  estimator.rectification.homographies = {};
  estimator.rectification.range = kFallbackRange;
  return true;
}

// Takes the homographies, and the range that they give, if they are to be used.
RectifyOutcome Solve(DepthMapEstimator& estimator, std::span<const SurfMatch> inliers) {
  const RectifierOwner rectifier(EpipolarRectify_Create(estimator.context));
  const RectifyOutcome outcome = EpipolarRectify_Run(
      rectifier.get(), inliers, estimator.working_size, estimator.best_rectification.residual);
  // Nothing has been written to the rectification yet, so an unsolved attempt leaves the earlier
  // homographies and range in place.
  if (outcome == RectifyOutcome::kNotSolved) return outcome;
  Rectification& found = estimator.rectification;
  EpipolarRectify_GetHomographies(*rectifier, found.homographies);
  // The range is read as well as written: an end for which no cluster of matches is found starts
  // from its old value.
  DisparityRange_FromRectifiedMatches(estimator.context, inliers, found.homographies,
                                      estimator.working_size.width, found.range);
  return outcome;
}

bool SolveForPreview(DepthMapEstimator& estimator, std::span<const SurfMatch> inliers) {
  const RectifyOutcome outcome = Solve(estimator, inliers);
  if (outcome == RectifyOutcome::kNotSolved) {
    std::puts("Rectify matrix may be error!");
    return false;
  }
  RectificationCache& best = estimator.best_rectification;
  // Solve has already overwritten the estimator's rectification, so a result that is not the best
  // gives way to the cached one on the next line, aux_scale included. The cache is filled before
  // the matching scale is applied, so a reused solution is scaled once and not again with each
  // use.
  if (outcome == RectifyOutcome::kBestSoFar) best.solution = estimator.rectification;
  estimator.rectification = best.solution;
  best.residual += kAgeingPixels;
  estimator.need_rectify = false;
  return true;
}

void SolveForCapture(DepthMapEstimator& estimator, std::span<const SurfMatch> inliers) {
  if (Solve(estimator, inliers) != RectifyOutcome::kNotSolved) return;
  // The range must fit the homographies in use, so with default ones it is measured from the
  // matches as they stand.
  estimator.rectification.homographies = {};
  DisparityRange_FromMatches(estimator.context, inliers, estimator.working_size.width,
                             estimator.rectification.range);
}

// Cuts a range to kMaxDisparities levels about its centre: -10..89 has its centre at 40 and
// becomes 8..71. A span of 63 is already 64 levels and passes unchanged.
DisparityRange MiddleOf(DisparityRange range) {
  if (range.Span() < kMaxDisparities) return range;
  const int centre = (range.max + range.min + 1) / 2;
  return {centre - kMaxDisparities / 2, centre + kMaxDisparities / 2 - 1};
}

}  // namespace

// Each match is compared with those after it, so that a pair counts once. Its ratios are kept if
// there are at least two and they agree, and the result is the mean of all kept ratios. Rows 0,
// 100 and 200 against 0, 102 and 204, with a least distance of 80, give the first match 1.02 twice
// and the second a single ratio, which is dropped: the scale is 1.02.
float MeasureAuxScale(std::span<const SurfMatch> inliers, float least_distance) {
  float total = 0;
  float total_count = 0;
  for (size_t i = 0; i < inliers.size(); ++i) {
    float count = 0, sum = 0, sum_of_squares = 0;
    for (const SurfMatch& other : inliers.subspan(i + 1)) {
      const float distance = std::abs(inliers[i].y0 - other.y0);
      // This also keeps a distance of 0 out of the division, as long as `least_distance` is not
      // negative.
      if (distance <= least_distance) continue;
      const float ratio = std::abs(inliers[i].y1 - other.y1) / distance;
      count += 1;
      sum += ratio;
      sum_of_squares += ratio * ratio;
    }
    if (count < 2) continue;
    // The mean of the squares less the square of the mean is the variance; the limit allows a
    // standard deviation of about 0.01.
    if (sum_of_squares / count - (sum / count) * (sum / count) >= kMaxScaleVariance) continue;
    total += sum;
    total_count += count;
  }
  // Covers the case of no kept ratios, and keeps the result above 0, since it is later used as a
  // divisor.
  if (total <= 0) return 1;
  const float scale = total / total_count;
  return scale > 0.999f && scale < 1.001f ? 1 : scale;
}

bool DepthMapEstimator_AutoRectify(DepthMapEstimator& estimator, ConstPlane8 main,
                                   ConstPlane8 aux) {
  Buffer<SurfMatch> found;
  if (SurfMatcher_MatchImages(estimator.context, main, aux, found) != Status::kOk) return false;
  std::span<SurfMatch> matches = found.Span();
  if (matches.size() < kLeastMatches) return FallBack(estimator);

  const Size size = estimator.working_size;
  const bool transposed = HasVerticalBaseline(estimator.rotation);
  // Swapping x and y puts the baseline along x, the axis in which disparities are measured; the
  // centre used below has to be transposed with it.
  if (transposed) {
    for (SurfMatch& match : matches) match = {match.y0, match.x0, match.y1, match.x1};
  }
  if (KeepInliers(estimator.context, matches) != Status::kOk) return false;
  Rectification& rectification = estimator.rectification;
  rectification.aux_scale = MeasureAuxScale(matches, static_cast<float>(size.height / 6));
  UndoAuxScale(matches, rectification.aux_scale, transposed ? size.Transposed() : size);
  if (matches.size() < kLeastInliers) return FallBack(estimator);

  if (estimator.mode == EstimatorMode::kCapture) {
    SolveForCapture(estimator, matches);
  } else if (!SolveForPreview(estimator, matches)) {
    return false;
  }
  rectification.range = MiddleOf(rectification.range);
  return true;
}

}  // namespace lumiset
