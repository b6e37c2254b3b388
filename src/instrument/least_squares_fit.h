// Weighted nonlinear least squares through GSL's trust-region solver (Levenberg-Marquardt with
// geodesic acceleration off, parameters scaled as More proposes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace granul {

// Where a Jacobian's columns matter, for a problem of many parameters each of which reaches only
// some of the points: every row reaches the shared columns [shared_begin, shared_end), and each
// row i its own run [first[i], last[i]) besides (outside the shared ones). The normal matrix
// is then that of the Jacobian with each row's own columns outside its run taken as 0 (which
// keeps it positive semi-definite, as a step needs); the gradient J^T r is always taken over
// the whole Jacobian, so that the fit converges to the same parameters whatever the runs leave
// out (runs that leave out columns that matter slow it, and its test of a small step then
// stops it a little sooner).
struct JacobianBands {
  std::size_t shared_begin = 0, shared_end = 0;
  std::vector<std::size_t> first, last;  // one per row
};

struct LeastSquaresProblem {
  std::size_t points = 0;
  std::vector<double> start;    // starting parameters
  std::vector<double> weights;  // 1 / sigma^2 per point
  // Residuals model - data at the parameters, one per point.
  std::function<void(const std::vector<double>& x, std::vector<double>& residuals)> residuals;
  // The Jacobian d residual_i / d x_j, row-major (points x parameters); when empty GSL takes
  // central differences.
  std::function<void(const std::vector<double>& x, std::vector<double>& jacobian)> jacobian;
  std::size_t max_iterations = 200;
  // Solve each trust-region step through the normal equations (a Cholesky factor of J^T J, made
  // once per iteration) instead of a QR factor of J made anew for each step: much faster for
  // many points and parameters, and accurate enough when the parameters are well determined.
  bool normal_equations = false;
  // With `jacobian`: the Jacobian's bands at the parameters. Each step is then solved from the
  // normal matrix made from the bands (no factor of the whole Jacobian, no dense J^T J), and the
  // covariance from the whole Jacobian at the solution.
  std::function<void(const std::vector<double>& x, JacobianBands& bands)> bands;
};

struct LeastSquaresResult {
  bool converged = false;
  std::string reason;  // why not, when not
  std::size_t iterations = 0;
  std::vector<double> x;
  std::vector<double> sigma;  // standard uncertainties, scaled by the reduced chi-squared
  double chi2 = 0;            // sum of weighted squared residuals
  double reduced_chi2 = 0;    // chi2 / (points - parameters)
  int interrupted = 0;        // the signal that ended the iterations early, else 0
};

// A received signal (platform/interrupt.h) ends the iterations at the next one: the result is
// then not converged and names the signal.
LeastSquaresResult fit_least_squares(const LeastSquaresProblem& problem);

// The same fit for a problem with bands, through GSL's solver for large problems, which takes
// J^T J and products with J from the caller. fit_least_squares sends such problems here.
LeastSquaresResult fit_banded_least_squares(const LeastSquaresProblem& problem);

}  // namespace granul
