/*
 * Tests the mathematics behind the alignment of a camera pair: robust selection of matches, the
 * residual models with their derivatives, and the solver that fits them. Matches are synthetic,
 * made by shifting random points and moving them with a known homography, so the right answer is
 * known. The models are first checked on their own against numeric derivatives and hand-built
 * rotations. Later tests pass a model through the solver and check the homographies built from its
 * parameters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "base/random.h"
#include "selfrect/fundamental.h"
#include "selfrect/model/models.h"
#include "support/checks.h"

namespace lumiset {
namespace {

constexpr Size kSize = {640, 480};
constexpr float kFocal = 500;

// Points at random depths, seen by a pair whose auxiliary image has been moved by `drift`.
std::vector<MatchRecord> MatchesUnder(const Homography& drift, int count) {
  // The fixed seed gives the same points on every call, so results differ only through the drift
  // and the count.
  MultiplyWithCarry random(7);
  std::vector<MatchRecord> matches;
  while (std::ssize(matches) < count) {
    const Position main = {double(random.Next() % 640), double(random.Next() % 480)};
    // The shift of 0 to 39 pixels stands for depth. It is along the row and comes before the
    // drift, so without drift both points share a row.
    const Position aux = HomographyApply(drift, {main.x - random.Next() % 40, main.y});
    matches.push_back({float(main.x), float(main.y), float(aux.x), float(aux.y)});
  }
  return matches;
}

Homography TurnOfTheCamera(double x, double y, double z) {
  const PinholeCamera camera = {x, y, z, kFocal, 320, 240};
  // A camera that only turns moves its image by K R K^-1, whatever the depth of the points.
  return Inverse(camera.InverseIntrinsics()).value() * camera.Rotation() *
         camera.InverseIntrinsics();
}

TEST(RansacTest, DrawsTheSameDistinctSamples) {
  // The eight indices are distinct and ascending, and they depend on nothing but the two
  // arguments.
  EXPECT_EQ(DrawRansacSample(0, 10), (RansacSample{0, 1, 3, 4, 5, 6, 8, 9}));
  EXPECT_EQ(DrawRansacSample(0, 100), (RansacSample{19, 36, 38, 49, 50, 60, 91, 92}));
}

TEST(RansacTest, SeparatesInliersFromStrays) {
  std::vector<MatchRecord> matches = MatchesUnder(TurnOfTheCamera(0.02, -0.01, 0.03), 100);
  // The last 25 matches move off their rows by 10 to 34 pixels, up and down in turn, so they do
  // not agree on a shift of their own.
  for (int i = 75; i < 100; ++i) matches[i].aux_y += (i % 2 ? 1 : -1) * float(i - 65);
  for (MatchRecord& m : matches) {
    // Brings pixels to the order of one: 0 becomes about -0.51 and 639 about 0.65. Distances
    // shrink by 550 too, which is why the threshold below is half a pixel divided by 550.
    for (float* value : {&m.main_x, &m.main_y, &m.aux_x, &m.aux_y}) *value = (*value - 280) / 550;
  }
  EpipolarConsensus consensus;
  ASSERT_OK(FundamentalRansac(matches, 300, 0.5f / 550, consensus));
  std::vector<int> expected(75);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(consensus.inliers, expected);
  // The worst distance covers the strays as well as the inliers: match 99 is the farthest off, by
  // 34 pixels.
  EXPECT_NEAR(std::sqrt(consensus.worst_squared_distance) * 550, 34, 1);

  // Nine matches and 300 rounds are the limits that are still accepted; one match fewer or one
  // round more is refused.
  EXPECT_OK(FundamentalRansac(std::span(matches).first(9), 300, 0.01f, consensus));
  EXPECT_EQ(FundamentalRansac(std::span(matches).first(8), 300, 0.01f, consensus),
            Status::kInvalidArgument);
  EXPECT_EQ(FundamentalRansac(matches, 301, 0.01f, consensus), Status::kInvalidArgument);
}

TEST(RectModelTest, JacobiansAreTheDerivativesOfTheResiduals) {
  const std::vector<MatchRecord> matches = MatchesUnder(TurnOfTheCamera(0.02, 0, 0.01), 6);
  const auto check = [](const RectModel& model, int residuals, int parameters) {
    DenseVector params = {0.03, -0.02, 0.04, 0.05, 0.01, -0.7, -0.6, 1.05, 0.9};
    // Models with six parameters use the first six values, of which the last, -0.7, is then the
    // exponent of the focal length.
    params.resize(parameters);
    DenseMatrix jacobian(residuals, parameters);
    model.Jacobian(params, jacobian);
    for (int k = 0; k < parameters; ++k) {
      const auto nudged = [&](double by) {
        DenseVector moved = params, out(residuals);
        moved[k] += by;
        model.Residuals(moved, out);
        return out;
      };
      const DenseVector above = nudged(1e-6), below = nudged(-1e-6);
      for (int i = 0; i < residuals; ++i) {
        // The central difference over a step of 1e-6 to either side stands in for the derivative.
        ASSERT_NEAR(jacobian(i, k), (above[i] - below[i]) / 2e-6, 1e-4) << i << ", " << k;
      }
    }
  };
  check(RectModelA(matches, kSize, 0, kFocal), 6, 9);
  check(RectModelA(matches, kSize, kFocal, 0), 6, 9);
  // This model adds a residual for each of its nine parameters to the six of the matches, which
  // makes 15.
  check(RectModelB(matches, kSize, {1, 2, 3, 4, 5, 6, 7, 8, 9}, kFocal, 450), 15, 9);
  check(RectModelC(matches, kSize, 0), 6, 6);
  check(RectModelC(matches, kSize, kFocal), 6, 6);
}

Matrix3<double> Turn(int axis, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  switch (axis) {
    case 0:
      return {1, 0, 0, 0, c, -s, 0, s, c};
    case 1:
      return {c, 0, s, 0, 1, 0, -s, 0, c};
    default:
      return {c, -s, 0, s, c, 0, 0, 0, 1};
  }
}

void ExpectNear(const Matrix3<double>& actual, const Matrix3<double>& expected) {
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(actual(i / 3, i % 3), expected(i / 3, i % 3), 1e-15);
}

TEST(RectModelTest, TurnsEachCameraInItsOrder) {
  constexpr int kX = 0, kY = 1, kZ = 2;
  const DenseVector p = {0.3, -0.2, 0.4, 0.5, 0.1, -0.7, -0.6, 1.05, 0.9};
  // The rightmost factor acts first, so the main camera turns about Y and then Z, and the
  // auxiliary one about X, Y and Z.
  const Matrix3<double> main = Turn(kZ, p[1]) * Turn(kY, p[0]);
  const Matrix3<double> aux = Turn(kZ, p[4]) * Turn(kY, p[3]) * Turn(kX, p[2]);
  ExpectNear(RectModelA_MainRotation(p), main);
  ExpectNear(RectModelA_AuxRotation(p), aux);
  ExpectNear(RectModelB_MainRotation(p), main);
  ExpectNear(RectModelB_AuxRotation(p), aux);
  // The twins' angles about Y count the other way round.
  ExpectNear(RectModelC_MainRotation(p), Turn(kZ, p[1]) * Turn(kY, -p[0]));
  ExpectNear(RectModelC_AuxRotation(p), Turn(kZ, p[4]) * Turn(kY, -p[3]) * Turn(kX, p[2]));
}

// The twins' inverse intrinsic matrix, with the focal length 3^exponent (width + height).
Matrix3<double> TwinInverseIntrinsics(double exponent) {
  // An exponent of -0.7 gives 3^-0.7 * 1120, about 519 pixels.
  const double focal = std::pow(3.0, exponent) * (kSize.width + kSize.height);
  return {1 / focal, 0, -0.5 * kSize.width / focal, 0, 1 / focal, -0.5 * kSize.height / focal, 0,
          0,         1};
}

TEST(RectModelTest, TwinFocalDerivativeScalesTheUpperRowsByMinusLogOfThree) {
  const DenseVector p = {0.3, -0.2, 0.4, 0.5, 0.1, -0.7};
  const Matrix3<double> derivative = RectModelC_FocalDerivative(p, kSize);
  Matrix3<double> expected = TwinInverseIntrinsics(p[5]) * -std::log(3.0);
  // The upper rows are proportional to 1 / focal, so their derivative is the rows times -log 3.
  // The last entry is a constant 1 and has derivative 0.
  expected(2, 2) = 0;
  ExpectNear(derivative, expected);

  constexpr double kStep = 1e-6;
  const Matrix3<double> difference =
      (TwinInverseIntrinsics(p[5] + kStep) + TwinInverseIntrinsics(p[5] - kStep) * -1) /
      (2 * kStep);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(derivative(i / 3, i % 3), difference(i / 3, i % 3), 1e-9) << i;
  }
}

TEST(RectModelTest, AtThePriorOnlyTheRowsCount) {
  const MatchRecord match = {100, 50, 30, 53};
  // Nine weights of 100 make any departure from the prior show clearly in the residuals.
  const RectModelB model({&match, 1}, kSize, DenseVector(9, 100), kFocal, kFocal);
  DenseVector residuals(10);
  model.Residuals(model.prior(), residuals);
  // The rows 50 and 53 differ by 3, which is divided by the root of 2 because both images share
  // the error. The nine residuals of the prior must be exactly zero.
  EXPECT_NEAR(std::abs(residuals[0]), 3 / std::sqrt(2), 1e-9);
  EXPECT_EQ(std::count(residuals.begin(), residuals.end(), 0.0), 9);
  EXPECT_NEAR(CameraPair(model.prior(), kSize).aux.focal, kFocal, 1e-3);
}

TEST(RectModelTest, SolvedHomographiesAlignRowsAndKeepTheCentre) {
  // The main image is turned too, as if the baseline were not level.
  std::vector<MatchRecord> matches = MatchesUnder(TurnOfTheCamera(0.02, -0.01, 0.03), 200);
  for (MatchRecord& m : matches) {
    const Position main = HomographyApply(TurnOfTheCamera(0, 0.04, 0.05), {m.main_x, m.main_y});
    m.main_x = float(main.x);
    m.main_y = float(main.y);
  }
  RectModelB model(matches, kSize, DenseVector(9, 0.1), kFocal, kFocal);
  DenseVector params = model.prior();
  // The target has 209 zeros: 200 for the matches and nine for the parameters. The weak weights of
  // 0.1 let the cameras move away from the prior.
  EXPECT_LT(Rect_Solve(model, params, DenseVector(209), 300, 0.001), 0.01);

  const HomographyPair h = Rect_BuildHomographies(params, kSize);
  for (const MatchRecord& m : matches) {
    ASSERT_NEAR(HomographyApply(h.first, {m.main_x, m.main_y}).y,
                HomographyApply(h.second, {m.aux_x, m.aux_y}).y, 0.02);
  }
  EXPECT_NEAR(HomographyApply(h.first, {320, 240}).x, 320, 1e-9);
  EXPECT_NEAR(HomographyApply(h.first, {320, 240}).y, 240, 1e-9);
  // Only x is checked for the auxiliary image, as its centre may have to move up or down to meet
  // the rows of the main one.
  EXPECT_NEAR(HomographyApply(h.second, {320, 240}).x, 320, 1e-9);
}

// The one residual is the logarithm of the second parameter.
struct LogModel : RectModel {
  void Residuals(const DenseVector& params, DenseVector& out) const override {
    out[0] = std::log(params[1]);
  }
  void Jacobian(const DenseVector& params, DenseMatrix& out) const override {
    // The first and third parameters have no influence, so their columns are zero and the solver
    // has nothing to go by for them.
    out(0, 0) = out(0, 2) = 0;
    out(0, 1) = 1 / params[1];
  }
};

TEST(SolverTest, RejectsStepsToNanAndFreezesFlatParameters) {
  LogModel model;
  DenseVector params = {3, 100,
                        4};  // an undamped step would make the logarithm's argument negative
  // With no iterations allowed the solver returns the error at the start, log 100 - 1 or about
  // 3.61, and leaves the parameters alone.
  EXPECT_DOUBLE_EQ(Rect_Solve(model, params, {1}, 0, 1e-6), std::log(100) - 1);
  EXPECT_EQ(params, (DenseVector{3, 100, 4}));

  // The full first step would be -3.61 * 100, taking the parameter from 100 to about -261, where
  // the logarithm is NaN. Such a step must be rejected and a shorter one tried until the parameter
  // reaches e.
  EXPECT_LE(Rect_Solve(model, params, {1}, 100, 1e-6), 1e-6);
  EXPECT_NEAR(params[1], std::exp(1), 1e-5);
  EXPECT_EQ(model.frozen, (std::vector<int>{0, 2}));
  // The middle value is compared with itself, so this checks that the two frozen parameters kept
  // their exact values.
  EXPECT_EQ(params, (DenseVector{3, params[1], 4}));

  model.damping_factor = 2;
  // Initialising again has to clear what the last solve left behind and restore the changed
  // damping factor, so that a model can be reused.
  RectModel_Init(model);
  EXPECT_EQ(model.iterations, 0);
  EXPECT_TRUE(model.frozen.empty());
  EXPECT_EQ(model.relative_tolerance, 1e-4);
  EXPECT_EQ(model.initial_damping, 1e-3);
  EXPECT_EQ(model.damping_factor, 10);
}

}  // namespace
}  // namespace lumiset
