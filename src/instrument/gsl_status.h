// What the adapters to GSL's solvers share: GSL told not to abort, a solver's final status
// said in words, and the measures of its solution.
#pragma once

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_vector.h>

#include <cstddef>
#include <string>
#include <vector>

#include "instrument/least_squares_fit.h"
#include "numeric/quiet_gsl.h"
#include "platform/interrupt.h"

namespace granul {

constexpr double SOLVER_XTOL = 1e-10;     // relative step in the parameters at convergence
constexpr double SOLVER_GTOL = 1e-12;     // gradient tolerance
constexpr double SOLVER_FTOL = 0.0;       // unused by the driver
constexpr double NEGLIGIBLE_STEP = 1e-6;  // of a parameter's uncertainty: a step that changes nothing

// Empty for success; else why the solver stopped.
std::string stopped_reason(int status, std::size_t max_iterations);

// The same, or "interrupted by SIGINT" when a signal ended the solver.
std::string stopped_reason(int status, std::size_t max_iterations, int interrupted);

// Whether the Gauss-Newton step from `x`, -covar gradient (covar = (J^T J)^-1, gradient
// J^T f), is within the step tolerance of each parameter or, for a parameter whose value is
// zero, where a relative step means nothing, a negligible fraction of its uncertainty.
bool step_negligible(const gsl_vector* x, const gsl_vector* gradient, const gsl_matrix* covar);

// GSL's driver loop, with the interruption polled before every iteration: a signal ends the
// fit at the next one (`stopped_by` the signal, else 0). No step that lowers the cost from the
// start means the solver stands at its minimum (`at_minimum`: a re-fit of noise-free data
// from the answer) or will find none; later, the solver has reset its damping and goes on.
template <class Iterate, class Test, class AtMinimum>
int drive_solver(std::size_t max_iterations, Iterate iterate, Test test, AtMinimum at_minimum,
                 int& stopped_by) {
  int info = 0, status = GSL_CONTINUE;
  std::size_t iter = 0;
  do {
    if ((stopped_by = interrupt_signal()) != 0) return GSL_EMAXITER;
    status = iterate();
    if (status == GSL_ENOPROG && iter == 0) return at_minimum() ? GSL_SUCCESS : GSL_EMAXITER;
    ++iter;
    status = test(&info);
  } while (status == GSL_CONTINUE && iter < max_iterations);
  // Converged to within machine precision.
  if (status == GSL_ETOLF || status == GSL_ETOLX || status == GSL_ETOLG) status = GSL_SUCCESS;
  if (iter >= max_iterations && status != GSL_SUCCESS) status = GSL_EMAXITER;
  return status;
}

// A workspace of GSL's nonlinear least squares (multifit's or multilarge's: `iterate` and `test`
// are its functions), initialised with `init_status`, driven to the solver's tolerances; then
// `fill` sets the solution in `out`, and `out` says whether the solver converged and why it
// stopped. A start where the model cannot be evaluated leaves the starting values.
template <class Workspace, class AtMinimum, class Fill>
void solve_to_tolerance(int init_status, Workspace* ws, int (*iterate)(Workspace*),
                        int (*test)(double, double, double, int*, const Workspace*),
                        const LeastSquaresProblem& problem, AtMinimum at_minimum, Fill fill,
                        LeastSquaresResult& out) {
  if (init_status != GSL_SUCCESS) {
    out.reason = "the model cannot be evaluated at the starting values";
    out.x = problem.start;
    return;
  }
  const std::size_t max_iterations = problem.max_iterations;
  const int status = drive_solver(
      max_iterations, [&] { return iterate(ws); },
      [&](int* info) { return test(SOLVER_XTOL, SOLVER_GTOL, SOLVER_FTOL, info, ws); },
      [&] { return at_minimum(ws); }, out.interrupted);
  fill();
  out.converged = status == GSL_SUCCESS;
  out.reason = stopped_reason(status, max_iterations, out.interrupted);
}

std::vector<double> to_vector(const gsl_vector* v);

// The parameters, iterations, chi-squared and reduced chi-squared of a solution whose weighted
// residuals are `residual`.
void set_solution(const gsl_vector* x, std::size_t iterations, const gsl_vector* residual,
                  LeastSquaresResult& out);

}  // namespace granul
