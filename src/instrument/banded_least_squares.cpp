// The adapter to GSL's solver for large problems: the caller's Jacobian, weighted here, gives
// the products with J and the banded normal matrix; no GSL type leaves this file.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_linalg.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_multilarge_nlinear.h>

#include <cmath>
#include <memory>

#include "instrument/gsl_status.h"
#include "instrument/least_squares_fit.h"
#include "numeric/gsl_owned.h"

namespace granul {

namespace {

struct WorkspaceFree {
  void operator()(gsl_multilarge_nlinear_workspace* w) const { gsl_multilarge_nlinear_free(w); }
};

// The problem seen by the solver: residuals and Jacobian rows scaled by the square roots of the
// weights, the Jacobian and its bands made once for each parameters asked about.
struct Weighted {
  const LeastSquaresProblem& problem;
  std::vector<double> root_weight;
  std::vector<double> at, jacobian;  // the parameters of the last Jacobian, and it (weighted)
  JacobianBands bands;

  std::size_t n() const { return problem.points; }
  std::size_t p() const { return problem.start.size(); }

  // False when the Jacobian holds something that is not a number.
  bool make(const std::vector<double>& x) {
    if (!jacobian.empty() && x == at) return true;
    jacobian.assign(n() * p(), 0.0);
    problem.jacobian(x, jacobian);
    problem.bands(x, bands);
    for (std::size_t i = 0; i < n(); ++i) {
      double* row = &jacobian[i * p()];
      for (std::size_t j = 0; j < p(); ++j) {
        row[j] *= root_weight[i];
        if (!std::isfinite(row[j])) return false;
      }
    }
    at = x;
    return true;
  }
  const double* row(std::size_t i) const { return &jacobian[i * p()]; }
};

int residuals_callback(const gsl_vector* x, void* data, gsl_vector* f) {
  auto& w = *static_cast<Weighted*>(data);
  std::vector<double> r(w.n());
  w.problem.residuals(to_vector(x), r);
  for (std::size_t i = 0; i < w.n(); ++i) {
    const double v = w.root_weight[i] * r[i];
    if (!std::isfinite(v)) return GSL_EDOM;
    gsl_vector_set(f, i, v);
  }
  return GSL_SUCCESS;
}

// J^T J from the bands: each row's run and the shared columns, against each other. Only the
// lower triangle is filled, as the solver reads it.
void banded_normal_matrix(const Weighted& w, gsl_matrix* jtj) {
  gsl_matrix_set_zero(jtj);
  const JacobianBands& b = w.bands;
  for (std::size_t i = 0; i < w.n(); ++i) {
    const double* r = w.row(i);
    for (std::size_t a = b.first[i]; a < b.last[i]; ++a) {
      double* out = jtj->data + a * jtj->tda;
      for (std::size_t c = b.first[i]; c <= a; ++c) out[c] += r[a] * r[c];
    }
    for (std::size_t s = b.shared_begin; s < b.shared_end; ++s) {
      double* row_s = jtj->data + s * jtj->tda;
      for (std::size_t c = b.shared_begin; c <= s; ++c) row_s[c] += r[s] * r[c];
      for (std::size_t c = b.first[i]; c < b.last[i]; ++c) {
        const std::size_t hi = std::max(s, c), lo = std::min(s, c);
        jtj->data[hi * jtj->tda + lo] += r[s] * r[c];
      }
    }
  }
}

int jacobian_callback(CBLAS_TRANSPOSE_t trans, const gsl_vector* x, const gsl_vector* u, void* data,
                      gsl_vector* v, gsl_matrix* jtj) {
  auto& w = *static_cast<Weighted*>(data);
  if (!w.make(to_vector(x))) return GSL_EDOM;
  const std::vector<double> in = to_vector(u);
  std::vector<double> out(v->size, 0.0);
  for (std::size_t i = 0; i < w.n(); ++i) {
    const double* r = w.row(i);
    if (trans == CblasTrans) {
      for (std::size_t j = 0; j < w.p(); ++j) out[j] += r[j] * in[i];
    } else {
      for (std::size_t j = 0; j < w.p(); ++j) out[i] += r[j] * in[j];
    }
  }
  for (std::size_t j = 0; j < out.size(); ++j) gsl_vector_set(v, j, out[j]);
  if (jtj) banded_normal_matrix(w, jtj);
  return GSL_SUCCESS;
}

// The whole J^T J at the solution, every product that is not exactly zero taken.
Matrix whole_normal_matrix(const Weighted& w) {
  const std::size_t p = w.p();
  Matrix m(gsl_matrix_calloc(p, p));
  std::vector<std::size_t> nonzero;
  for (std::size_t i = 0; i < w.n(); ++i) {
    const double* r = w.row(i);
    nonzero.clear();
    for (std::size_t j = 0; j < p; ++j) {
      if (r[j] != 0) nonzero.push_back(j);
    }
    for (std::size_t a : nonzero) {
      double* out = m->data + a * m->tda;
      for (std::size_t c : nonzero) {
        if (c > a) break;
        out[c] += r[a] * r[c];
      }
    }
  }
  return m;
}

// The diagonal of (J^T J)^-1 from a Cholesky factor of J^T J scaled to a unit diagonal (which
// keeps it as accurate as the scaled problem is well posed); a parameter that no point depends
// on is left out, with variance 0, as the pivoted QR leaves it out. Empty when J^T J is not
// positive definite.
std::vector<double> inverse_diagonal(const gsl_matrix* jtj) {
  const std::size_t p = jtj->size1;
  std::vector<std::size_t> kept;
  std::vector<double> scale;
  for (std::size_t j = 0; j < p; ++j) {
    const double d = gsl_matrix_get(jtj, j, j);
    if (d > 0) kept.push_back(j), scale.push_back(1 / std::sqrt(d));
  }
  std::vector<double> out(p, 0.0);
  if (kept.empty()) return out;
  Matrix m(gsl_matrix_alloc(kept.size(), kept.size()));
  for (std::size_t a = 0; a < kept.size(); ++a) {
    for (std::size_t c = 0; c <= a; ++c) {
      const double v = gsl_matrix_get(jtj, kept[a], kept[c]) * scale[a] * scale[c];
      gsl_matrix_set(m.get(), a, c, v);
      gsl_matrix_set(m.get(), c, a, v);
    }
  }
  if (gsl_linalg_cholesky_decomp1(m.get()) != GSL_SUCCESS ||
      gsl_linalg_cholesky_invert(m.get()) != GSL_SUCCESS)
    return {};
  for (std::size_t a = 0; a < kept.size(); ++a)
    out[kept[a]] = gsl_matrix_get(m.get(), a, a) * scale[a] * scale[a];
  return out;
}

// Where J^T J is too near singular for its Cholesky factor: the pivoted QR of the whole
// weighted Jacobian, as the dense solver takes it.
std::vector<double> inverse_diagonal_by_qr(const Weighted& w) {
  Matrix j(gsl_matrix_alloc(w.n(), w.p())), covar(gsl_matrix_alloc(w.p(), w.p()));
  for (std::size_t i = 0; i < w.n(); ++i) {
    for (std::size_t c = 0; c < w.p(); ++c) gsl_matrix_set(j.get(), i, c, w.row(i)[c]);
  }
  std::vector<double> out(w.p(), 0.0);
  if (gsl_multifit_nlinear_covar(j.get(), 0.0, covar.get()) == GSL_SUCCESS) {
    for (std::size_t c = 0; c < w.p(); ++c) out[c] = gsl_matrix_get(covar.get(), c, c);
  }
  return out;
}

// Whether the solver stands where it would stop (step_negligible), from its own normal matrix
// and gradient at its parameters.
bool at_minimum(gsl_multilarge_nlinear_workspace* ws) {
  const std::size_t p = ws->p;
  Matrix covar(gsl_matrix_alloc(p, p));
  if (gsl_multilarge_nlinear_covar(covar.get(), ws) != GSL_SUCCESS) return false;
  return step_negligible(ws->x, ws->g, covar.get());
}

void fill_result(gsl_multilarge_nlinear_workspace* ws, Weighted& w, LeastSquaresResult& out) {
  const std::size_t p = w.p();
  set_solution(gsl_multilarge_nlinear_position(ws), gsl_multilarge_nlinear_niter(ws),
               gsl_multilarge_nlinear_residual(ws), out);
  out.sigma.assign(p, 0);
  if (!w.make(out.x)) return;
  std::vector<double> variance = inverse_diagonal(whole_normal_matrix(w).get());
  if (variance.empty()) variance = inverse_diagonal_by_qr(w);
  for (std::size_t j = 0; j < p; ++j)
    out.sigma[j] = std::sqrt(std::max(0.0, variance[j] * out.reduced_chi2));
}

}  // namespace

LeastSquaresResult fit_banded_least_squares(const LeastSquaresProblem& problem) {
  quiet_gsl();
  const std::size_t n = problem.points, p = problem.start.size();
  LeastSquaresResult out;
  out.x = problem.start;
  if (n <= p) {
    out.reason = "fewer points than parameters";
    return out;
  }
  Weighted w{problem, {}, {}, {}, {}};
  for (double v : problem.weights) w.root_weight.push_back(std::sqrt(v));

  gsl_multilarge_nlinear_parameters params = gsl_multilarge_nlinear_default_parameters();
  params.trs = gsl_multilarge_nlinear_trs_lm;
  params.scale = gsl_multilarge_nlinear_scale_more;
  params.solver = gsl_multilarge_nlinear_solver_cholesky;
  std::unique_ptr<gsl_multilarge_nlinear_workspace, WorkspaceFree> ws(
      gsl_multilarge_nlinear_alloc(gsl_multilarge_nlinear_trust, &params, n, p));
  gsl_multilarge_nlinear_fdf fdf{};
  fdf.f = residuals_callback;
  fdf.df = jacobian_callback;
  fdf.n = n;
  fdf.p = p;
  fdf.params = &w;

  std::vector<double> x0 = problem.start;
  gsl_vector_view xv = gsl_vector_view_array(x0.data(), p);
  gsl_multilarge_nlinear_workspace* wk = ws.get();
  solve_to_tolerance(
      gsl_multilarge_nlinear_init(&xv.vector, &fdf, wk), wk, gsl_multilarge_nlinear_iterate,
      gsl_multilarge_nlinear_test, problem, at_minimum, [&] { fill_result(wk, w, out); }, out);
  return out;
}

}  // namespace granul
