/*
 * Estimates a pair of rectifying homographies and the disparity range that remains after them.
 * Corners of the main image are tracked into the auxiliary one, implausible tracks are dropped,
 * and the matches that agree on one epipolar geometry drive the fit of the camera parameters. The
 * homographies are then applied to all plausible matches, not just to those the fit used, and the
 * survivors give the range. Each stage needs the output of the one before, and a stage left with
 * too little ends the estimate with kUnusableScene.
 */
#include "selfrect/estimate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/saturate.h"
#include "selfrect/corners/spread.h"
#include "selfrect/fundamental.h"
#include "selfrect/model/models.h"
#include "selfrect/tracking/tracker.h"
#include "selfrect/warp/homography_warp.h"

namespace lumiset {
namespace {

using Matches = std::vector<MatchRecord>;

constexpr int kBlackClearance = 2;  // pixels around a corner
constexpr float kEpipolarTolerancePixels = 1.5f;

constexpr double kPriorWeight = 100;
constexpr int kMaxFitIterations = 300;
constexpr double kGoodResidualPixels = 0.1;
constexpr float kMaxResidualPixels = 5;

constexpr float kRowTolerancePixels = 1.5f;
constexpr double kMinShareOnRow = 0.7;
constexpr size_t kStrayDisparities = 2;  // at either end of the range

float SquaredLength(float dx, float dy) { return dx * dx + dy * dy; }
float Squared(int value) { return static_cast<float>(value) * static_cast<float>(value); }

Status TrackCorners(ParallelEngine* pool, MemContext context, ConstPlane8 main, ConstPlane8 aux,
                    std::vector<Track>& tracks) {
  std::vector<CornerRecord> corners;
  RETURN_IF_ERROR(FindSpreadCorners(pool, context, main, corners));
  for (const CornerRecord& corner : corners) tracks.push_back({.from = {corner.x, corner.y}});
  RETURN_IF_ERROR(PyrLK_Track(pool, context, main, aux, tracks));
  std::erase_if(tracks, [](const Track& track) { return !track.found; });
  // PlausibleMatches divides by the number of tracks, so an empty list must not get past here.
  return tracks.empty() ? Status::kUnusableScene : Status::kOk;
}

Point NearestPixel(cv::Point2f point) {
  return {Saturate<int>(point.x + 0.5f), Saturate<int>(point.y + 0.5f)};
}

// Pure black is taken for a part of the frame that holds no picture, and whose outline would make
// corners that belong to no scene point.
bool StaysInPicture(const Track& track, ConstPlane8 main) {
  const Rect frame = Rect::Of(main.size());
  const Point to = NearestPixel(track.to);
  if (!frame.Contains(to) || main.At(to.x, to.y) == 0) return false;

  const Point from = NearestPixel(track.from);
  // A window of 5 x 5 pixels, clipped to the frame: a corner at column 40 has columns 38 to 42
  // examined. One black pixel in it is enough to reject the track.
  const ConstPlane8 around =
      main.Crop(frame.Intersect({from.x - kBlackClearance, from.y - kBlackClearance,
                                 from.x + kBlackClearance + 1, from.y + kBlackClearance + 1}));
  for (int y : around.Rows()) {
    if (std::count(around.Row(y), around.Row(y) + around.width, 0) > 0) return false;
  }
  return true;
}

// Leaves out the tracks that move up or down twice as far as the average one.
Matches PlausibleMatches(const std::vector<Track>& tracks, ConstPlane8 main) {
  const auto rise = [](const Track& track) { return std::abs(track.from.y - track.to.y); };
  float total_rise = 0;
  for (const Track& track : tracks) total_rise += rise(track);
  const float limit = 2 * (total_rise / static_cast<float>(tracks.size()));

  Matches matches;
  for (const Track& track : tracks) {
    // Rises of 1, 1, 1 and 5 average 2, so the limit is 4 and the last track goes. The test for 0
    // matters when no track rises at all: the limit is then 0, and the strict comparison alone
    // would reject every one.
    if ((rise(track) < limit || rise(track) == 0) && StaysInPicture(track, main)) {
      matches.push_back({track.from.x, track.from.y, track.to.x, track.to.y});
    }
  }
  return matches;
}

Status FindEpipolarInliers(Matches matches, Size size, int max_shift, Matches& inliers) {
  std::erase_if(matches, [&](const MatchRecord& m) {
    // Looser than the final test in RectifyMatches, since the pair is not aligned yet: a max_shift
    // of 100 lets through 2 * 100 * 100 = 20000, a distance of about 141 pixels.
    return SquaredLength(m.main_x - m.aux_x, m.main_y - m.aux_y) > 2 * Squared(max_shift);
  });
  if (matches.size() < kMinRansacMatches) return Status::kUnusableScene;

  // One factor for both axes, so that distances shrink evenly and the tolerance can be scaled
  // along. For 640 x 360 the root is 480: x runs from -0.67 to 0.67, and 1.5 pixels become
  // 0.003125.
  const float scale = 1 / std::sqrt(static_cast<float>(size.Area()));
  const float centre_x = size.width * 0.5f;
  const float centre_y = size.height * 0.5f;
  Matches normalised;
  for (const MatchRecord& m : matches) {
    normalised.push_back({(m.main_x - centre_x) * scale, (m.main_y - centre_y) * scale,
                          (m.aux_x - centre_x) * scale, (m.aux_y - centre_y) * scale});
  }
  EpipolarConsensus consensus;
  RETURN_IF_ERROR(FundamentalRansac(normalised, kMaxRansacIterations,
                                    kEpipolarTolerancePixels * scale, consensus));
  // The indices hold for `matches` too, because `normalised` has the same order. The fit gets its
  // coordinates in pixels.
  for (int index : consensus.inliers) inliers.push_back(matches[index]);
  return inliers.empty() ? Status::kUnusableScene : Status::kOk;
}

Status FitHomographies(const Matches& inliers, Size size, float focal, SelfRectification& result) {
  RectModelB model(inliers, size, DenseVector(kCameraParameters, kPriorWeight), focal, focal);
  DenseVector params = model.prior();
  // The target has an entry for each match and one for each camera parameter.
  const DenseVector zeros(inliers.size() + kCameraParameters);
  const double residual = Rect_Solve(model, params, zeros, kMaxFitIterations, kGoodResidualPixels);
  // Written as a negation so that a residual that is not a number is refused as well.
  if (!(static_cast<float>(residual) <= kMaxResidualPixels)) return Status::kUnusableScene;

  const HomographyPair homographies = Rect_BuildHomographies(params, size);
  result.main = homographies.first;
  result.aux = homographies.second;
  return Status::kOk;
}

// Keeps the matches that now share a row, and returns by how much each is still displaced.
std::vector<Position> RectifyMatches(const Matches& matches, int max_shift,
                                     SelfRectification& result) {
  std::vector<Position> shifts;
  // A match that the consensus left out may return here if the homographies bring it onto its row.
  for (const MatchRecord& match : matches) {
    const Position main = HomographyApply(result.main, {match.main_x, match.main_y});
    const Position aux = HomographyApply(result.aux, {match.aux_x, match.aux_y});
    const Position shift = {main.x - aux.x, main.y - aux.y};
    if (std::abs(float(shift.y)) <= kRowTolerancePixels &&
        SquaredLength(float(shift.x), float(shift.y)) <= Squared(max_shift)) {
      result.matches.push_back({float(main.x), float(main.y), float(aux.x), float(aux.y)});
      shifts.push_back(shift);
    }
  }
  return shifts;
}

Status FindDisparityRange(const std::vector<Position>& shifts, SelfRectification& result) {
  const auto on_row = [](Position shift) { return std::abs(shift.y) <= kRowTolerancePixels; };
  const bool well_aligned = std::count_if(shifts.begin(), shifts.end(), on_row) >=
                            kMinShareOnRow * static_cast<double>(shifts.size());
  std::vector<double> disparities;
  for (Position shift : shifts) {
    if (!well_aligned || on_row(shift)) disparities.push_back(shift.x);
  }
  if (disparities.size() <= kStrayDisparities) return Status::kUnusableScene;

  std::sort(disparities.begin(), disparities.end());
  // Of 10 aligned disparities, sorted, entries 2 and 7 become the limits. The size check above
  // keeps this from wrapping: 3 entries give 3 - 1 - 2 = 0. With 3 or 4 the two entries cross
  // over, so 1, 2, 9 gives a minimum of 9 and a maximum of 1, which the last line refuses.
  const size_t last = disparities.size() - 1 - (well_aligned ? kStrayDisparities : 0);
  result.min_disparity = Saturate<int>(std::floor(disparities[kStrayDisparities]));
  result.max_disparity = Saturate<int>(std::ceil(disparities[last]));
  return result.min_disparity <= result.max_disparity ? Status::kOk : Status::kUnusableScene;
}

}  // namespace

Status Rect_Estimate(ParallelEngine* pool, MemContext context, ConstPlane8 main, ConstPlane8 aux,
                     int max_shift, float focal, SelfRectification& out) {
  if (!main.data || !aux.data || main.size() != aux.size()) return Status::kInvalidArgument;
  // At a side of 20 the margins in ThinByCell leave a single column or row, number 10; at 19 they
  // leave nothing.
  if (std::min(main.width, main.height) < 2 * kCornerEdgeMargin) return Status::kUnusableScene;

  return CatchExceptions([&] {
    std::vector<Track> tracks;
    RETURN_IF_ERROR(TrackCorners(pool, context, main, aux, tracks));
    const Matches matches = PlausibleMatches(tracks, main);
    Matches inliers;
    RETURN_IF_ERROR(FindEpipolarInliers(matches, main.size(), max_shift, inliers));
    SelfRectification result;
    RETURN_IF_ERROR(FitHomographies(inliers, main.size(), focal, result));
    // RectifyMatches runs first, as an argument. It reads the homographies just fitted and also
    // fills result.matches.
    RETURN_IF_ERROR(FindDisparityRange(RectifyMatches(matches, max_shift, result), result));
    out = std::move(result);
    return Status::kOk;
  });
}

size_t Rect_WorkSize(Size size, bool with_chroma) {
  constexpr size_t kSlackBytes = 60000;
  // The tracker's pyramids take the corner search's place, and less of it.
  const size_t estimating = SpreadCornersWorkSize(size) + kSlackBytes;

  const auto two_padded = [](Size plane) {
    const int longer = std::max(plane.width, plane.height);
    return 2 * Size{plane.width + longer, plane.height + longer}.Area();
  };
  const size_t warping =
      WarpWorkSize(size) + two_padded(size) + (with_chroma ? two_padded(size.Halved()) : 0);
  // The larger, not the sum, as warping follows estimating and can reuse its space. For 640 x 360,
  // two padded planes take 2 * 1280 * 1000 = 2560000.
  return std::max(estimating, warping);
}

}  // namespace lumiset
