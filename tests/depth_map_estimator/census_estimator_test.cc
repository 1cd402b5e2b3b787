// The census matcher as the estimator runs it, on the synthetic scene, beside the hardware one.

#include <cmath>
#include <thread>

#include "calibration/blob.h"
#include "depth_map_estimator/context.h"
#include "support/checks.h"
#include "support/scene.h"

namespace lumiset {
namespace {

using enum EstimateStatus;

// The disparities are 5 pixels apart, which gives the line fit below three distinct points. Tests
// that turn or pan the scene change a copy.
constexpr SceneOptions kOptions = {.size = {400, 300}, .disparities = {2, 7, 12}};

EstimatorOwner EstimatorFor(const Scene& scene, int rotation, EstimatorMode mode,
                            MatcherKind matcher) {
  const CaliRecord record = CaliBlob_Decode(scene.Calibration());
  EstimatorOwner estimator(
      DepthMapEstimator_Create(kProcessHeap, SizeOf(scene.main), SizeOf(scene.aux), mode, &record));
  if (!estimator) return nullptr;
  DepthMapEstimator_SetMatcher(*estimator, matcher);
  DepthMapEstimator_SetRotation(*estimator, rotation);
  const CameraInfoRecord info =
      MakeCameraInfo(scene.ImageInfo(), scene.main.width, scene.aux.width);
  if (DepthMapEstimator_SetImageInfo(*estimator, info) != Status::kOk) return nullptr;
  return estimator;
}

EstimateStatus Compute(const EstimatorOwner& estimator, const Scene& scene) {
  return DepthMapEstimator_Compute(*estimator, scene.main, scene.aux, 0);
}

// Yields until the matcher is idle, with no time limit, so a job that never ended would hang the
// test.
void AwaitMatcher(const EstimatorOwner& estimator) {
  while (estimator->matcher.IsBusy()) std::this_thread::yield();
}

ConstPlane8 MapOf(const EstimatorOwner& estimator) {
  return LumaOf(DepthMapEstimator_GetResultImage(*estimator));
}

// How well the map's levels follow the scene's disparities: the levels inside the three cards are
// fitted to a line in the disparity, and the residual is given in pixels of disparity.
double RmsErrorPixels(ConstPlane8 map, const Scene& scene) {
  const Size frame = SizeOf(scene.main);
  double n = 0, sd = 0, sl = 0, sdd = 0, sdl = 0;
  std::vector<std::pair<double, double>> samples;
  for (const Rect& card : scene.cards) {
    const Rect region = ScaleRect(card, frame, map.size());
    for (int y = region.top; y < region.bottom; ++y) {
      for (int x = region.left; x < region.right; ++x) {
        // The map may differ in size from the frame, so each map pixel looks up the true disparity
        // at the frame position it scales to.
        const int fx = x * frame.width / map.width, fy = y * frame.height / map.height;
        const double d = scene.disparity.At(fx, fy), level = map.At(x, y);
        samples.emplace_back(d, level);
        n += 1, sd += d, sl += level, sdd += d * d, sdl += d * level;
      }
    }
  }
  // Least squares over all samples. The divisor is zero if every sample has the same disparity, so
  // the cards must differ in theirs.
  const double slope = (n * sdl - sd * sl) / (n * sdd - sd * sd);
  const double offset = (sl - slope * sd) / n;
  double squares = 0;
  for (const auto& [d, level] : samples) squares += std::pow(level - (offset + slope * d), 2);
  // Dividing by the slope turns levels into pixels: an error of 5 levels at 10 levels a pixel is
  // 0.5. The slope is negative when nearer is darker, hence the absolute value.
  return std::sqrt(squares / n) / std::abs(slope);
}

// Nearer cards are darker, each by many levels.
void ExpectTheCards(const EstimatorOwner& estimator, const Scene& scene) {
  const ConstPlane8 map = MapOf(estimator);
  const auto level = [&](Card card) {
    return MeanIn(map, ScaleRect(scene.cards[card], SizeOf(scene.main), map.size()));
  };
  EXPECT_GT(level(kFarCard) - level(kMiddleCard), 12);
  EXPECT_GT(level(kMiddleCard) - level(kNearCard), 12);
  EXPECT_TRUE(DepthMapEstimator_HasDepthSpread(*estimator));
}

TEST(CensusEstimator, OrdersTheCardsInBothModesAtEveryRotation) {
  for (EstimatorMode mode : {EstimatorMode::kPreview, EstimatorMode::kCapture}) {
    for (int rotation = 0; rotation < 4; ++rotation) {
      SCOPED_TRACE(testing::Message() << "mode " << int(mode) << " rotation " << rotation);
      SceneOptions options = kOptions;
      // The scene takes degrees and the estimator quarter turns, so rotation 3 is 270 here and 3
      // in EstimatorFor.
      options.rotation = 90 * rotation;
      const Scene scene = MakeScene(options);
      double rms[2] = {};
      for (MatcherKind matcher : {MatcherKind::kCensus, MatcherKind::kHardware}) {
        // Each matcher gets a new estimator, so neither result can draw on maps left by the other.
        const EstimatorOwner estimator = EstimatorFor(scene, rotation, mode, matcher);
        ASSERT_EQ(Compute(estimator, scene), kOk);
        ExpectTheCards(estimator, scene);
        rms[int(matcher)] = RmsErrorPixels(MapOf(estimator), scene);
      }
      // Within a pixel, and not far behind the hardware (0.3 to 0.8 against 0.2 to 0.7 here).
      EXPECT_LT(rms[int(MatcherKind::kCensus)], 1.0);
      EXPECT_LT(rms[int(MatcherKind::kCensus)], rms[int(MatcherKind::kHardware)] + 0.5);
    }
  }
}

TEST(CensusEstimator, MatchesInTheBackgroundWhileFramesGoOn) {
  SceneOptions options = kOptions;
  const Scene still = MakeScene(options);
  const EstimatorOwner estimator =
      EstimatorFor(still, 0, EstimatorMode::kPreview, MatcherKind::kCensus);
  ASSERT_EQ(Compute(estimator, still), kOk);
  for (int frame = 1; frame <= 6; ++frame) {
    options.pan = {frame, 0};
    // The scene is a temporary that is gone after this statement, so a job still running then must
    // not depend on its pixels.
    EXPECT_EQ(Compute(estimator, MakeScene(options)), kOk);
    // Waiting only after even frames lets the next frame arrive both with the matcher idle and
    // with a job possibly still running.
    if (frame % 2 == 0) AwaitMatcher(estimator);
  }
  AwaitMatcher(estimator);
  // This repeats the pan of the sixth frame, so the map is checked against a scene that the
  // estimator has already been given.
  options.pan = {6, 0};
  const Scene last = MakeScene(options);
  ASSERT_EQ(Compute(estimator, last), kOk);
  ExpectTheCards(estimator, last);

  // A reset and a destruction while a job is under way wait for it.
  ASSERT_EQ(Compute(estimator, last), kOk);
  DepthMapEstimator_Reset(*estimator);
  // There is no wait between this call and the check, so the first frame after a reset must itself
  // deliver a usable map, as with a new estimator.
  ASSERT_EQ(Compute(estimator, last), kOk);
  ExpectTheCards(estimator, last);
  // The estimator goes out of scope right after this call, with no wait for the matcher, which is
  // the destruction meant above.
  EXPECT_EQ(Compute(estimator, still), kOk);
}

}  // namespace
}  // namespace lumiset
