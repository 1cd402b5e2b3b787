/*
 * Makes point matches from known camera parameters and checks that the model fits and the
 * rectifier find their way back to them. Points are placed on common rows of a rectified pair and
 * carried back through the inverse homographies, so the right answer is known beforehand. For the
 * two RANSAC fits some matches are then pushed off their row, and exactly the others must be
 * selected. The rectifier is judged by whether its homographies bring both ends of a match onto
 * one row, not by the parameters it finds. It keeps its result between the run and the query, so
 * the run has to come first.
 */
#include <random>

#include "epipolar_rectify/ransac_fundam.h"
#include "epipolar_rectify/rectify.h"
#include "support/checks.h"

namespace lumiset {
namespace {

constexpr Size kSize = {480, 270};
constexpr int kCount = 90;

// What two cameras see that `parameters` would rectify.
std::vector<SurfMatch> MatchesOf(const PairParameters& parameters) {
  const HomographyPair rectifying = CameraPair_Homographies(kSize, parameters);
  // The generator's sequence is fixed by the standard, and plain remainders are used in place of
  // library distributions, so the matches are the same everywhere.
  std::mt19937 random(5);
  std::vector<SurfMatch> matches;
  for (int i = 0; i < kCount; ++i) {
    const Position seen = {40.0 + random() % 400, 20.0 + random() % 230};
    const Position a = HomographyApply(*Inverse(rectifying.first), seen);
    // The second camera sees the point up to 29 pixels further left but on the same row, as a
    // rectified pair should.
    const Position b =
        HomographyApply(*Inverse(rectifying.second), {seen.x - random() % 30, seen.y});
    matches.push_back({float(a.x), float(a.y), float(b.x), float(b.y)});
  }
  return matches;
}

bool IsSpoilt(int index) { return index % 4 == 1; }

std::vector<SurfMatch> Spoilt(std::vector<SurfMatch> matches) {
  // Only the row is moved, by 9 to 39 pixels: match 5 moves by 9 + 25 = 34. The varying amounts
  // keep the 23 spoilt matches from agreeing on a model of their own.
  for (int i = 0; i < kCount; ++i) matches[i].y1 += IsSpoilt(i) ? 9 + i * i % 31 : 0;
  return matches;
}

TEST(Ransac, ThreePointsSelectTheMatchesOfOneRowModel) {
  const auto matches = Spoilt(MatchesOf({0, 0, 0.004, 0, 0.01, 0}));
  std::array<bool, kCount> inliers = {};
  // With fewer than three matches there is no model, and no match may be selected.
  for (size_t too_few : {0, 2}) FMatrix_RANSAC_3_Point({matches.data(), too_few}, inliers);
  EXPECT_EQ(std::count(inliers.begin(), inliers.end(), true), 0);
  FMatrix_RANSAC_3_Point(matches, inliers);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(inliers[i], !IsSpoilt(i)) << i;
}

TEST(Ransac, SevenPointsSelectThoseOfCamerasTurnedFarApart) {
  const auto matches = Spoilt(MatchesOf({0.1, 0.2, 0.1, -0.2, 0.3, 0}));
  std::array<bool, kCount> inliers = {};
  Matrix3<double> fundamental;
  // A tolerance of zero is refused. The next call allows 0.5, far below the 9 pixels of the
  // mildest spoilt match.
  EXPECT_EQ(FMatrix_RANSAC(matches, 0, inliers, fundamental), Status::kInvalidArgument);
  ASSERT_OK(FMatrix_RANSAC(matches, 0.5, inliers, fundamental));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(inliers[i], !IsSpoilt(i)) << i;
  // A fundamental matrix has rank two, so it must have no inverse.
  EXPECT_FALSE(Inverse(fundamental).has_value());
}

TEST(CameraPair, JacobianAgreesWithDifferences) {
  const auto matches = MatchesOf({});
  // Away from zero in all six parameters, so that no term of the derivatives drops out unnoticed.
  const PairParameters at = {0.02, -0.01, 0.03, -0.04, 0.02, 0.1};
  const DenseMatrix exact = CameraPair_Jacobian({matches, kSize}, at);
  const DenseMatrix numeric = CameraPair_NumericJacobian({matches, kSize}, at);
  for (size_t i = 0; i < exact.size(); ++i) {
    // The tolerance grows with the entry: 0.05 near zero, and 0.25 at 100.
    EXPECT_NEAR(exact.data()[i], numeric.data()[i], 0.05 + 0.002 * std::abs(exact.data()[i])) << i;
  }
}

TEST(EpipolarRectify, BringsMatchesOntoOneRowAndKeepsTheCentre) {
  for (const PairParameters& truth : {PairParameters{},
                                      {0, 0, 0.01, 0, 0, 0},
                                      {0, 0, -0.005, 0.01, 0.02, 0},
                                      {0.01, 0.005, 0.02, -0.01, -0.03, 0}}) {
    const auto matches = MatchesOf(truth);
    const RectifierOwner rectifier(EpipolarRectify_Create(kProcessHeap));
    // The error to beat goes in, and a better one comes out. Run reports kBestSoFar only when it
    // has improved on it.
    float best = 100000;
    ASSERT_EQ(EpipolarRectify_Run(rectifier.get(), matches, kSize, best),
              RectifyOutcome::kBestSoFar);
    EXPECT_LT(best, 0.2);
    HomographyPair found;
    ASSERT_TRUE(EpipolarRectify_GetHomographies(*rectifier, found));
    for (const SurfMatch& m : matches) {
      EXPECT_NEAR(HomographyApply(found.first, {m.x0, m.y0}).y,
                  HomographyApply(found.second, {m.x1, m.y1}).y, 1);
    }
    // (240, 135) is the centre of the picture, which rectifying must leave in place.
    EXPECT_NEAR(HomographyApply(found.first, {240, 135}).x, 240, 1e-6);
    EXPECT_NEAR(HomographyApply(found.first, {240, 135}).y, 135, 1e-3);
    EXPECT_NEAR(HomographyApply(found.second, {240, 135}).x, 240, 1e-6);

    // Nothing can beat an error of 0, so the same matches are now merely solved and the value
    // stays.
    best = 0;
    EXPECT_EQ(EpipolarRectify_Run(rectifier.get(), matches, kSize, best), RectifyOutcome::kSolved);
    EXPECT_EQ(best, 0);
  }
}

TEST(EpipolarRectify, RefusesWhatItCannotTrust) {
  const RectifierOwner rectifier(EpipolarRectify_Create(kProcessHeap));
  // Both cameras are turned by 0.7, far more than in the test above, so these matches are refused
  // although they are exact.
  const auto steep = MatchesOf({0, 0.7, 0, 0, 0.7, 0});
  float best = 100000;
  EXPECT_EQ(EpipolarRectify_Run(rectifier.get(), steep, kSize, best), RectifyOutcome::kNotSolved);
  EXPECT_EQ(EpipolarRectify_Run(nullptr, steep, kSize, best), RectifyOutcome::kNotSolved);
  EXPECT_EQ(EpipolarRectify_Run(rectifier.get(), {steep.data(), 6}, kSize, best),
            RectifyOutcome::kNotSolved);
  // A refused run must leave the caller's best error as it was.
  EXPECT_EQ(best, 100000);
  HomographyPair found;
  EXPECT_FALSE(EpipolarRectify_GetHomographies(*rectifier, found));
  EXPECT_EQ(found.second, Homography::Identity());
}

}  // namespace
}  // namespace lumiset
