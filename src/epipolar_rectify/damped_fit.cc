/*
 * Fits the camera parameters by damped least squares. Each round solves the normal equations at
 * the best parameters so far, evaluates the stepped ones as a trial, and either adopts the trial
 * and linearises again or keeps the old point and changes the damping. Errors are sums of squared
 * residuals, so they grow with the number of matches, and the thresholds scale with it. At least
 * one match is required, since the mean divides by their number.
 */
#include "epipolar_rectify/damped_fit.h"

#include "linear_algebra/duoscan_matrix.h"

namespace lumiset {
namespace {

constexpr int kMaxIterations = 100;
constexpr double kGoodRmsPixels = 0.1;
constexpr double kFlatGradient = 1e-15;
constexpr double kLeastChange = 1e-5;
constexpr double kLeastInfluence = 1e-9;  // of a parameter, relative to the strongest

// The matches leave a common roll of both images nearly free, so each trial takes some back.
constexpr double kFirstRollPull = 0.2;

// The normal equations at one set of parameters.
class Linearisation {
 public:
  Linearisation(const DenseMatrix& jacobian, const DenseVector& residuals)
      : gram_(DenseMatrix_Gram(jacobian)),
        gradient_(DenseMatrix_TransposedTimes(jacobian, residuals)) {
    for (int k = 0; k < gram_.rows(); ++k) strongest_ = std::max(strongest_, gram_(k, k));
    for (int k = 0; k < gram_.rows(); ++k) {
      // A parameter that hardly affects the residuals would make the system nearly singular, so it
      // is left out and stays put. With a strongest diagonal of 1e6, an entry must exceed 0.001 to
      // take part. The maximum therefore has to be known before this loop.
      if (gram_(k, k) > kLeastInfluence * strongest_) free_.push_back(k);
    }
  }

  double strongest() const { return strongest_; }
  // The norm is a sum of squares without a root, so the limit applies to the squared length of the
  // gradient.
  bool IsFlat() const { return DUOSCAN_qnrVectorNorm2(gradient_) < kFlatGradient; }

  // What to subtract from the parameters; 0 for those without influence.
  DenseVector Step(double damping) const {
    // The system covers the free parameters only; the solution is spread back to their original
    // positions at the end.
    const int count = static_cast<int>(free_.size());
    DenseMatrix system(count, count);
    DenseVector solution(count);
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < count; ++j) system(i, j) = gram_(free_[i], free_[j]);
      system(i, i) += damping;
      solution[i] = gradient_[free_[i]];
    }
    DenseMatrix_LuSolveInPlace(system, solution);  // if it is singular, the gradient serves
    DenseVector step(kPairParameterCount);
    for (int i = 0; i < count; ++i) step[free_[i]] = solution[i];
    return step;
  }

  double PredictedGain(const DenseVector& step, double damping) const {
    double gain = 0;
    for (size_t k = 0; k < step.size(); ++k) {
      gain += 0.5 * step[k] * (damping * step[k] + gradient_[k]);
    }
    return gain;
  }

 private:
  DenseMatrix gram_;
  DenseVector gradient_;
  double strongest_ = 0;
  std::vector<int> free_;
};

struct Trial {
  Trial(const PairEvidence& evidence, const PairParameters& tried)
      : parameters(tried),
        residuals(CameraPair_Residuals(evidence, tried)),
        error(DUOSCAN_qnrVectorNorm2(residuals)) {}

  double Count() const { return static_cast<double>(residuals.size()); }
  double Rms() const { return std::sqrt(error / Count()); }
  bool IsGood() const { return error < kGoodRmsPixels * kGoodRmsPixels * Count(); }
  // The bound is rounded down to a whole number: 10 matches allow a squared error of 6 in total.
  bool IsFair() const { return error <= std::floor(2 * Count() / 3); }

  Linearisation Linearise(const PairEvidence& evidence) const {
    return {CameraPair_Jacobian(evidence, parameters), residuals};
  }

  PairParameters parameters;
  DenseVector residuals;
  double error;
};

PairParameters Stepped(const PairParameters& from, const DenseVector& step) {
  PairParameters to;
  for (size_t k = 0; k < to.size(); ++k) to[k] = from[k] - step[k];
  // The pull is a share of the old roll, added to the step: a roll of 0.05 with a step of 0.01
  // becomes 0.05 - 0.01 - 0.01 = 0.03.
  to[kFirstRoll] -= kFirstRollPull * from[kFirstRoll];
  return to;
}

// For a fit that is already fair: whether a step gains next to nothing, or gains little by making a
// large angle larger.
bool IsOverfitting(const Trial& from, const Trial& to) {
  const double gain = from.error - to.error;
  // The gain loses its fraction first, so with 500 matches, where the bound is 0.5, a gain below 1
  // counts as nothing.
  if (std::abs(std::trunc(gain)) <= 0.001 * to.Count()) return true;
  if (gain >= 0.1 * std::max(to.error, to.Count())) return false;
  // The focal exponent comes after the angles in the enumeration and is not checked. An angle that
  // goes from 0.08 to 0.12 is refused, being above 0.1 and larger by 0.04.
  for (int k = 0; k < kFocalExponent; ++k) {
    const double angle = std::abs(to.parameters[k]);
    if (angle > 0.1 && angle - std::abs(from.parameters[k]) > 0.025) return true;
  }
  return false;
}

}  // namespace

PairFit CameraPair_Fit(const PairEvidence& evidence) {
  Trial best(evidence, {});
  Linearisation linear = best.Linearise(evidence);
  const double initial_rms = best.Rms();
  double damping = 0.1 * linear.strongest();
  // Before the first accepted step, refusals multiply the damping by 0.1, 0.2, 0.4, 0.8 and then
  // 1.6, so it falls before it rises. After an accepted step the factors start from 2.
  double damping_growth = 0.1;
  bool fair = false;

  for (int i = 0; i < kMaxIterations && !best.IsGood() && !linear.IsFlat(); ++i) {
    const DenseVector step = linear.Step(damping);
    const double exponent = best.parameters[kFocalExponent];
    if (DUOSCAN_qnrVectorNorm2(step) < (exponent * exponent + kLeastChange) * kLeastChange) break;

    Trial trial(evidence, Stepped(best.parameters, step));
    const double gain = best.error - trial.error;
    // The absolute value ends the fit on a tiny loss as well as on a tiny gain; the trial is
    // discarded in both cases.
    if (std::abs(gain) < (best.error + kLeastChange) * kLeastChange) break;
    const double ratio = gain / linear.PredictedGain(step, damping);
    // Written as a negation so that a ratio that is not a number is refused too. The linearisation
    // stays valid, because the best point has not moved.
    if (!(ratio > 0)) {
      damping *= damping_growth;
      damping_growth *= 2;
      continue;
    }
    if (fair && IsOverfitting(best, trial)) return {best.parameters, initial_rms, trial.Rms()};
    fair = fair || trial.IsFair();
    const double surplus = 2 * ratio - 1;
    // The better the prediction held, the more the damping drops: a ratio of 1 cuts it to a third,
    // 0.5 leaves it as it is, and 0.25 raises it to 1.125 times.
    damping *= std::max(1 - surplus * surplus * surplus, 0.3333);
    damping_growth = 2;
    best = std::move(trial);
    linear = best.Linearise(evidence);
  }
  return {best.parameters, initial_rms, best.Rms()};
}

}  // namespace lumiset
