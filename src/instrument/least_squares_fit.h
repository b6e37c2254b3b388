// Weighted nonlinear least squares through GSL's trust-region solver (Levenberg-Marquardt with
// geodesic acceleration off, parameters scaled as More proposes).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace granul {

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

// The coefficients c of the linear least-squares fit y ~ sum_j c_j rows[i][j], equal weights;
// empty when the rows do not determine them.
std::vector<double> fit_linear(const std::vector<std::vector<double>>& rows,
                               const std::vector<double>& y);

}  // namespace granul
