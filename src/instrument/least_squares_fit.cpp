// The adapter to GSL's nonlinear least squares: no GSL type leaves it and its banded sibling.
#include "instrument/least_squares_fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>

#include <cmath>
#include <memory>

#include "instrument/gsl_status.h"
#include "numeric/gsl_owned.h"
#include "platform/interrupt.h"

namespace granul {

// Hands a weighted least-squares problem to GSL and brings the answer back in standard containers.
// fit_least_squares first settles the cases that need no dense solver, then gives GSL the problem,
// two callbacks that carry vectors across, a minimum test and a function that fills the result.
// The callbacks reach the caller's problem through GSL's untyped data pointer, so the problem must
// stay alive for the whole solve. The functions outside the unnamed namespace work on plain GSL
// vectors and matrices, not on the dense workspace.
std::string stopped_reason(int status, std::size_t max_iterations) {
  if (status == GSL_SUCCESS) return "";
  if (status == GSL_EMAXITER)
    return "no convergence in " + std::to_string(max_iterations) + " iterations";
  return std::string("the solver stopped: ") + gsl_strerror(status);
}

// A received signal takes precedence over the solver's status, whatever that status says.
std::string stopped_reason(int status, std::size_t max_iterations, int interrupted) {
  if (interrupted != 0) return std::string("interrupted by ") + signal_name(interrupted);
  return stopped_reason(status, max_iterations);
}

// The covariance times the gradient is, apart from its sign, the Gauss-Newton step still to be
// made. Each parameter passes by either of two measures: the step is tiny beside the parameter's
// value, or tiny beside its uncertainty.
bool step_negligible(const gsl_vector* x, const gsl_vector* gradient, const gsl_matrix* covar) {
  const std::size_t p = x->size;
  Vector step(gsl_vector_alloc(p));
  gsl_blas_dgemv(CblasNoTrans, 1.0, covar, gradient, 0.0, step.get());
  for (std::size_t k = 0; k < p; ++k) {
    const double dx = std::abs(gsl_vector_get(step.get(), k));
    const double su = std::sqrt(std::max(0.0, gsl_matrix_get(covar, k, k)));
    // Written as a negated test so that a step that is not a number fails it and does not pass for
    // a minimum.
    if (!(dx <= SOLVER_XTOL * (std::abs(gsl_vector_get(x, k)) + SOLVER_XTOL) ||
          dx <= NEGLIGIBLE_STEP * su))
      return false;
  }
  return true;
}

std::vector<double> to_vector(const gsl_vector* v) {
  std::vector<double> out(v->size);
  for (std::size_t i = 0; i < v->size; ++i) out[i] = gsl_vector_get(v, i);
  return out;
}

// Expects residuals already multiplied by the square root of their weights, so that their plain
// dot product is chi-squared.
void set_solution(const gsl_vector* x, std::size_t iterations, const gsl_vector* residual,
                  LeastSquaresResult& out) {
  const std::size_t n = residual->size, p = x->size;
  out.x = to_vector(x);
  out.iterations = iterations;
  double chi = 0;
  gsl_blas_ddot(residual, residual, &chi);
  out.chi2 = chi;
  // The counts are unsigned, so n must exceed p before they are subtracted. With 100 points, 4
  // parameters and chi2 192 this gives 2.
  out.reduced_chi2 = n > p ? chi / double(n - p) : 0;
}

namespace {

int residuals_callback(const gsl_vector* x, void* data, gsl_vector* f) {
  const auto& p = *static_cast<const LeastSquaresProblem*>(data);
  std::vector<double> r(p.points);
  p.residuals(to_vector(x), r);
  for (std::size_t i = 0; i < p.points; ++i) {
    // A residual that is not finite is returned as a domain error, so GSL does not go on with it
    // as a number.
    if (!std::isfinite(r[i])) return GSL_EDOM;
    gsl_vector_set(f, i, r[i]);
  }
  return GSL_SUCCESS;
}

int jacobian_callback(const gsl_vector* x, void* data, gsl_matrix* J) {
  const auto& p = *static_cast<const LeastSquaresProblem*>(data);
  std::vector<double> jac(p.points * p.start.size());
  p.jacobian(to_vector(x), jac);
  for (std::size_t i = 0; i < p.points; ++i) {
    for (std::size_t j = 0; j < p.start.size(); ++j) {
      // Row-major: with 3 parameters, point 2 and parameter 1 are at index 7.
      const double v = jac[i * p.start.size() + j];
      if (!std::isfinite(v)) return GSL_EDOM;
      gsl_matrix_set(J, i, j, v);
    }
  }
  return GSL_SUCCESS;
}

struct WorkspaceFree {
  void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};

// Whether the dense solver stands where it would stop (step_negligible), from the Jacobian
// at its parameters.
bool at_minimum(gsl_multifit_nlinear_workspace* w) {
  const gsl_matrix* j = gsl_multifit_nlinear_jac(w);
  const std::size_t p = j->size2;
  Matrix covar(gsl_matrix_alloc(p, p));
  Vector g(gsl_vector_alloc(p));
  if (gsl_multifit_nlinear_covar(j, 0.0, covar.get()) != GSL_SUCCESS) return false;
  // GSL's residuals and Jacobian both include the weights, so this product is the gradient of the
  // weighted problem.
  gsl_blas_dgemv(CblasTrans, 1.0, j, gsl_multifit_nlinear_residual(w), 0.0, g.get());
  return step_negligible(gsl_multifit_nlinear_position(w), g.get(), covar.get());
}

void fill_result(gsl_multifit_nlinear_workspace* w, std::size_t p, LeastSquaresResult& out) {
  set_solution(gsl_multifit_nlinear_position(w), gsl_multifit_nlinear_niter(w),
               gsl_multifit_nlinear_residual(w), out);
  Matrix covar(gsl_matrix_alloc(p, p));
  // The uncertainties stay 0 when the covariance cannot be made. The scaling below uses
  // reduced_chi2, so set_solution has to run first.
  out.sigma.assign(p, 0);
  if (gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(w), 0.0, covar.get()) == GSL_SUCCESS) {
    for (std::size_t j = 0; j < p; ++j)
      out.sigma[j] = std::sqrt(std::max(0.0, gsl_matrix_get(covar.get(), j, j) * out.reduced_chi2));
  }
}

}  // namespace

LeastSquaresResult fit_least_squares(const LeastSquaresProblem& problem) {
  quiet_gsl();
  const std::size_t n = problem.points, p = problem.start.size();
  LeastSquaresResult out;
  // Equality is refused too, as it leaves no degree of freedom. The start is returned with
  // converged still false.
  if (n <= p) {
    out.reason = "fewer points than parameters";
    out.x = problem.start;
    return out;
  }
  // Bands without a Jacobian are ignored and the problem goes to the dense solver.
  if (problem.bands && problem.jacobian) return fit_banded_least_squares(problem);
  gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  params.trs = gsl_multifit_nlinear_trs_lm;
  params.scale = gsl_multifit_nlinear_scale_more;
  // Matters only when no Jacobian is given, where df is null and GSL takes differences itself.
  params.fdtype = GSL_MULTIFIT_NLINEAR_CTRDIFF;
  if (problem.normal_equations) params.solver = gsl_multifit_nlinear_solver_cholesky;
  std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree> w(
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, n, p));

  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = residuals_callback;
  fdf.df = problem.jacobian ? jacobian_callback : nullptr;
  fdf.fvv = nullptr;
  fdf.n = n;
  fdf.p = p;
  fdf.params = const_cast<LeastSquaresProblem*>(&problem);

  // GSL's views need writable arrays, so the const problem's start and weights are copied.
  std::vector<double> x0 = problem.start, wts = problem.weights;
  gsl_vector_view xv = gsl_vector_view_array(x0.data(), p);
  gsl_vector_view wv = gsl_vector_view_array(wts.data(), n);
  gsl_multifit_nlinear_workspace* ws = w.get();
  solve_to_tolerance(
      gsl_multifit_nlinear_winit(&xv.vector, &wv.vector, &fdf, ws), ws,
      gsl_multifit_nlinear_iterate, gsl_multifit_nlinear_test, problem, at_minimum,
      [&] { fill_result(ws, p, out); }, out);
  return out;
}

}  // namespace granul
