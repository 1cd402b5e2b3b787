/*
 * Follows points from one image to another by pyramidal Lucas-Kanade. PyrLK_Track scales the
 * starting positions to the coarsest level and works down to level 0; on each level TrackOnLevel
 * gives every band its own LevelTracker, whose windows are reused from track to track. Between
 * levels the only state is `Track::to`, held in the pixels of the level about to run.
 * MeasureDifference relies on the first window that Refine has just sampled.
 */
#include "selfrect/tracking/tracker.h"

#include <cmath>
#include <limits>

#include "parallel/bands.h"
#include "selfrect/tracking/window.h"

namespace lumiset {
namespace {

constexpr int kBands = 16;
constexpr int kMinWindowSide = 3;
constexpr int kIterationLimit = 100;
constexpr double kEpsilonLimit = 10;
constexpr double kReversalTolerance = 0.01;  // pixels

// The factor cancels out of the steps, where it appears squared above and below the fraction. It
// does set the unit of the eigenvalue and determinant limits.
float ScaledSum(int64_t sum) { return static_cast<float>(sum) * 0x1p-20f; }

struct LevelImages {
  ConstPlane8 first;
  ConstPlane8 second;
  Plane<const int16_t> dx;  // of the first
  Plane<const int16_t> dy;
};

// The structure tensor of a window.
struct Tensor {
  float xx, xy, yy;

  float Determinant() const { return xx * yy - xy * xy; }
  // From the quadratic formula, left undivided. With xx = 5, yy = 2 and xy = 2 it is 7 - √(9 + 16)
  // = 2, for eigenvalues of 1 and 6.
  float TwiceMinEigenvalue() const {
    return yy + xx - std::sqrt((xx - yy) * (xx - yy) + 4 * xy * xy);
  }
};

// Refines tracks on one level, one after another, with the same four windows.
class LevelTracker {
 public:
  LevelTracker(const LevelImages& images, const TrackOptions& options)
      : images_(images),
        options_(options),
        half_window_((options.window.width - 1) * 0.5f, (options.window.height - 1) * 0.5f),
        first_(options.window),
        second_(options.window),
        dx_(options.window),
        dy_(options.window) {}

  // Moves `track.to` toward where `from` is seen, both in this level's pixels. False if it is lost.
  bool Refine(cv::Point2f from, Track& track) {
    if (options_.error != TrackError::kNone) track.error = 0;
    // A window is placed by its top left corner, while tracks refer to its centre: 10 pixels
    // further in for a side of 21.
    const std::optional<WindowPlacement> placement = Place(from - half_window_);
    if (!placement) return false;
    first_.SampleIntensities(images_.first, *placement);
    dx_.SampleDerivatives(images_.dx, *placement);
    dy_.SampleDerivatives(images_.dy, *placement);

    const Tensor tensor = {ScaledSum(dx_.Dot(dx_)), ScaledSum(dx_.Dot(dy_)),
                           ScaledSum(dy_.Dot(dy_))};
    // Divided by the area so that the limit means the same for any window size.
    const float min_eigenvalue = tensor.TwiceMinEigenvalue() / (2 * WindowArea());
    // Stored before the test, so a track rejected for lack of texture still reports its value.
    if (options_.error == TrackError::kMinEigenvalue) track.error = min_eigenvalue;
    // The determinant is a divisor in Iterate. It vanishes on flat areas and straight edges, where
    // the motion is not determined.
    if (tensor.Determinant() < std::numeric_limits<float>::epsilon() ||
        min_eigenvalue < static_cast<float>(options_.min_eigenvalue)) {
      return false;
    }
    return Iterate(tensor, track.to);
  }

  // After Refine. False if the last step has left the image.
  bool MeasureDifference(Track& track) {
    // Samples again because Iterate moves the point after its last sampling. The sum is then
    // brought back to grey levels and averaged over the window.
    if (!SampleSecond(track.to - half_window_)) return false;
    track.error = static_cast<float>(second_.SumOfAbsoluteDifferences(first_)) /
                  ((1 << Window::kIntensityFractionBits) * WindowArea());
    return true;
  }

 private:
  float WindowArea() const { return static_cast<float>(options_.window.Area()); }

  std::optional<WindowPlacement> Place(cv::Point2f corner) const {
    return WindowPlacement::At(corner.x, corner.y, options_.window, images_.first.size());
  }

  bool SampleSecond(cv::Point2f corner) {
    const std::optional<WindowPlacement> placement = Place(corner);
    if (placement) second_.SampleIntensities(images_.second, *placement);
    return placement.has_value();
  }

  // Gauss-Newton steps on the difference of the two windows.
  bool Iterate(const Tensor& tensor, cv::Point2f& to) {
    const int max_iterations = std::min(options_.max_iterations, kIterationLimit);
    const double epsilon = std::clamp(options_.epsilon, 0.0, kEpsilonLimit);
    const float inverse_determinant = 1 / tensor.Determinant();
    // The first window and its derivatives stay fixed, so their products are needed once. Each
    // step subtracts them from those of the second window as integers, before any rounding to
    // float.
    const int64_t first_along_x = first_.Dot(dx_);
    const int64_t first_along_y = first_.Dot(dy_);

    cv::Point2f corner = to - half_window_;
    cv::Point2f previous_step;
    for (int i = 0; i < max_iterations; ++i) {
      if (!SampleSecond(corner)) return false;
      const float along_x = ScaledSum(second_.Dot(dx_) - first_along_x);
      const float along_y = ScaledSum(second_.Dot(dy_) - first_along_y);
      // Solves the two equations by Cramer's rule, with the sign that reduces the difference. For
      // xy = 0 the step along x is just -along_x / xx.
      const cv::Point2f step((tensor.xy * along_y - tensor.yy * along_x) * inverse_determinant,
                             (tensor.xy * along_x - tensor.xx * along_y) * inverse_determinant);
      corner += step;
      // Written before the next sampling can fail, so a track that leaves the image keeps its last
      // position as the start for the next level.
      to = corner + half_window_;
      if (step.ddot(step) <= epsilon * epsilon) break;

      const cv::Point2f net = step + previous_step;
      // The first step has no predecessor, and without i > 0 a small one would pass for a
      // reversal. Steps of 0.2 and -0.195 have a net of 0.005, and taking back half of the second
      // ends at 0.1025, midway between the two positions.
      if (i > 0 && std::abs(net.x) < kReversalTolerance && std::abs(net.y) < kReversalTolerance) {
        to -= step * 0.5f;  // it swings to and fro, so the answer lies in between
        break;
      }
      previous_step = step;
    }
    return true;
  }

  LevelImages images_;
  TrackOptions options_;
  cv::Point2f half_window_;
  Window first_, second_, dx_, dy_;
};

// A track that is lost on a coarse level gets another chance on the next.
Status TrackOnLevel(ParallelEngine* pool, const LevelImages& images, int level,
                    std::span<Track> tracks, const TrackOptions& options) {
  const float scale = std::ldexp(1.0f, -level);
  const bool measure = level == 0 && options.error == TrackError::kMeanDifference;
  const int count = static_cast<int>(tracks.size());
  return ForEachBand(pool, kBands, count, [&](RowRange band) {
    LevelTracker tracker(images, options);
    for (int i : band) {
      Track& track = tracks[i];
      // Overwritten on each level, so level 0 has the final say.
      track.found = tracker.Refine(track.from * scale, track);
      if (track.found && measure) track.found = tracker.MeasureDifference(track);
      // Done for lost tracks too, because the next level expects its own pixels in any case.
      if (level > 0) track.to *= 2;
    }
  });
}

}  // namespace

Status PyrLK_Track(ParallelEngine* pool, MemContext context, const TrackerPyramid& first,
                   const TrackerPyramid& second, std::span<Track> tracks,
                   const TrackOptions& options) {
  if (first.empty() || second.empty() || first[0].image.size() != second[0].image.size() ||
      std::min(options.window.width, options.window.height) < kMinWindowSide) {
    return Status::kInvalidArgument;
  }
  const int levels = static_cast<int>(std::min(first.size(), second.size()));
  // A `max_level` beyond what both pyramids hold is lowered to their last common level, and a
  // negative one means level 0 alone.
  const int coarsest = std::clamp(options.max_level, 0, levels - 1);
  for (Track& track : tracks) {
    // An initial guess is given in full-size pixels. With a coarsest level of 3, (160, 80) starts
    // at (20, 10) and is doubled three times on the way down.
    track.to = (options.use_initial_flow ? track.to : track.from) * std::ldexp(1.0f, -coarsest);
  }
  for (int level = coarsest; level >= 0; --level) {
    const TrackerLevel& source = first[level];
    // Lives for one level, which is long enough: the views in `images` are not used after
    // TrackOnLevel returns. Only the first pyramid needs derivatives.
    LevelDerivatives own;
    if (!source.derivatives) {
      RETURN_IF_ERROR(own.Compute(pool, context, source.image, options.window, BorderFill::kZeros));
    }
    const LevelDerivatives& derivatives = source.derivatives ? *source.derivatives : own;
    const LevelImages images = {source.image, second[level].image, derivatives.dx, derivatives.dy};
    RETURN_IF_ERROR(TrackOnLevel(pool, images, level, tracks, options));
  }
  return Status::kOk;
}

Status PyrLK_Track(ParallelEngine* pool, MemContext context, ConstPlane8 first, ConstPlane8 second,
                   std::span<Track> tracks, const TrackOptions& options) {
  if (tracks.empty()) return Status::kOk;
  // Asks for no derivatives, so the call below computes them level by level and holds one level's
  // at a time.
  const PyramidOptions shape = {.window = options.window, .max_level = options.max_level};
  TrackerPyramid first_pyramid, second_pyramid;
  RETURN_IF_ERROR(PyrLK_BuildPyramid(pool, context, first, shape, first_pyramid));
  RETURN_IF_ERROR(PyrLK_BuildPyramid(pool, context, second, shape, second_pyramid));
  return PyrLK_Track(pool, context, first_pyramid, second_pyramid, tracks, options);
}

}  // namespace lumiset
