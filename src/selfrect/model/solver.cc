/*
 * Fits a RectModel by damped Gauss-Newton steps. Evaluate measures a set of parameters, Linearise
 * turns the best set into normal equations, and DampedStepFrom solves them for the next candidate,
 * which Rect_Solve accepts or rejects. Linearise also records the frozen parameters in the model,
 * and DampedStepFrom needs that list to match the equations it is given, so the two are renewed
 * together.
 */
#include "selfrect/model/solver.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumiset {
namespace {

constexpr double kFlatShare = 1e-9;  // of the largest curvature

struct Trial {
  DenseVector params;
  DenseVector errors;
  double squared_error = 0;
};

struct NormalEquations {
  DenseMatrix curvature;
  DenseVector gradient;
};

Trial Evaluate(const RectModel& model, DenseVector params, const DenseVector& target) {
  Trial trial = {std::move(params), DenseVector(target.size())};
  model.Residuals(trial.params, trial.errors);
  for (size_t i = 0; i < target.size(); ++i) {
    // Target minus residual, so that the solved step is added to the parameters and not
    // subtracted. The target's length sets how many residuals the model has to write.
    trial.errors[i] = target[i] - trial.errors[i];
    trial.squared_error += trial.errors[i] * trial.errors[i];
  }
  return trial;
}

// Leaves out the parameters without a measurable effect, which would make the system singular.
NormalEquations RectModel_FreezeFlatParameters(RectModel& model, const NormalEquations& all) {
  const int count = all.curvature.rows();
  double largest = 0;
  // The limit is relative: with a largest diagonal element of 4e6, parameters at or below 4e-3 are
  // frozen. If the whole diagonal is 0, all of them are.
  for (int i = 0; i < count; ++i) largest = std::max(largest, all.curvature(i, i));

  std::vector<int> kept;
  model.frozen.clear();
  for (int i = 0; i < count; ++i) {
    (all.curvature(i, i) <= largest * kFlatShare ? model.frozen : kept).push_back(i);
  }

  const int size = static_cast<int>(kept.size());
  NormalEquations reduced = {DenseMatrix(size, size), DenseVector(size)};
  for (int r = 0; r < size; ++r) {
    reduced.gradient[r] = all.gradient[kept[r]];
    for (int c = 0; c < size; ++c) reduced.curvature(r, c) = all.curvature(kept[r], kept[c]);
  }
  return reduced;
}

void RectModel_ExpandStep(const RectModel& model, DenseVector& step) {
  // Works only because the indices ascend: each insertion finds the elements before it already in
  // place. With 1 and 3 frozen, (a, b, c) becomes (a, 0, b, c) and then (a, 0, b, 0, c).
  for (int index : model.frozen) step.insert(step.begin() + index, 0.0);
}

NormalEquations Linearise(RectModel& model, const Trial& at) {
  DenseMatrix jacobian(static_cast<int>(at.errors.size()), static_cast<int>(at.params.size()));
  model.Jacobian(at.params, jacobian);
  return RectModel_FreezeFlatParameters(
      model, {DenseMatrix_Gram(jacobian), DenseMatrix_TransposedTimes(jacobian, at.errors)});
}

DenseVector DampedStepFrom(const DenseVector& params, const RectModel& model,
                           const NormalEquations& equations, double damping) {
  DenseMatrix damped = equations.curvature;
  // Scales each diagonal element instead of adding a constant, so the damping suits parameters of
  // different units. The copy keeps the equations intact for another try after a rejected step.
  for (int i = 0; i < damped.rows(); ++i) damped(i, i) *= 1 + damping;
  DenseVector step;
  // A singular system leaves the gradient, which is judged like any other step.
  DenseMatrix_Solve(std::move(damped), equations.gradient, step);
  RectModel_ExpandStep(model, step);
  for (size_t i = 0; i < step.size(); ++i) step[i] += params[i];
  return step;
}

}  // namespace

RectModel::RectModel() { RectModel_Init(*this); }

void RectModel_Init(RectModel& model) {
  model.relative_tolerance = 1e-4;
  model.initial_damping = 1e-3;
  model.damping_factor = 10;
  model.iterations = 0;
  model.frozen.clear();
}

double Rect_Solve(RectModel& model, DenseVector& params, const DenseVector& target,
                  int max_iterations, double tolerance) {
  const auto count = static_cast<double>(target.size());
  Trial best = Evaluate(model, params, target);
  NormalEquations equations = Linearise(model, best);
  double damping = model.initial_damping;

  model.iterations = 0;
  // Compares sums of squares to avoid a root: a tolerance of 0.5 over 100 residuals stops at 25.
  while (model.iterations < max_iterations && best.squared_error > tolerance * tolerance * count) {
    Trial trial = Evaluate(model, DampedStepFrom(best.params, model, equations, damping), target);
    const double change = trial.squared_error - best.squared_error;
    // The trial is dropped even if it was slightly better, and it is not counted as an iteration.
    if (std::abs(change) <= best.squared_error * model.relative_tolerance) break;
    if (change < 0) {
      best = std::move(trial);
      equations = Linearise(model, best);
      damping /= model.damping_factor;
    } else {  // worse, or not a number
      damping *= model.damping_factor;
    }
    ++model.iterations;
  }
  // The caller's parameters are written only here, so an exception during the search leaves them
  // unchanged.
  params = std::move(best.params);
  return std::sqrt(best.squared_error / count);
}

}  // namespace lumiset
