// Damped least squares after Levenberg and Marquardt. Like its matrices, it throws when the heap
// runs out.
#pragma once

#include <vector>

#include "linear_algebra/dense_matrix.h"

namespace lumiset {

// What the solver fits.
class RectModel {
 public:
  RectModel();
  virtual ~RectModel() = default;

  // `out` already has its shape: a value, or a row of derivatives, for each residual.
  virtual void Residuals(const DenseVector& params, DenseVector& out) const = 0;
  virtual void Jacobian(const DenseVector& params, DenseMatrix& out) const = 0;

  double relative_tolerance;  // a step that changes the error by less ends the search
  double initial_damping;
  double damping_factor;

  // Left by the last solve: its steps, accepted or not, and the parameters without effect.
  int iterations;
  std::vector<int> frozen;
};

// Gives the solver's settings their usual values and forgets what a solve left.
void RectModel_Init(RectModel& model);

// Moves `params` so that the residuals approach `target`, and returns the root mean square of what
// is left. Stops early once that is at most `tolerance`.
double Rect_Solve(RectModel& model, DenseVector& params, const DenseVector& target,
                  int max_iterations, double tolerance);

}  // namespace lumiset
