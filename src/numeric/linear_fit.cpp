// The linear least-squares fit through GSL's multifit: no GSL type leaves this file.
#include "numeric/linear_fit.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit.h>

#include <cmath>
#include <memory>

#include "numeric/gsl_owned.h"
#include "numeric/quiet_gsl.h"

namespace granul {

namespace {

// Solves a small least-squares problem by copying the rows into a GSL matrix, running multifit and
// copying the coefficients back. The owning pointers free the GSL objects on every return path,
// and an empty result stands for each failure it detects.
struct LinearFree {
  void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};

}  // namespace

std::vector<double> fit_linear(const std::vector<std::vector<double>>& rows,
                               const std::vector<double>& y) {
  quiet_gsl();
  const std::size_t n = rows.size(), p = n ? rows[0].size() : 0;
  // Fewer rows than coefficients cannot determine them; the first row sets the width for all.
  if (n < p || p == 0) return {};
  Matrix X(gsl_matrix_alloc(n, p)), cov(gsl_matrix_alloc(p, p));
  Vector Y(gsl_vector_alloc(n)), c(gsl_vector_alloc(p));
  for (std::size_t i = 0; i < n; ++i) {
    gsl_vector_set(Y.get(), i, y[i]);
    for (std::size_t j = 0; j < p; ++j) gsl_matrix_set(X.get(), i, j, rows[i][j]);
  }
  std::unique_ptr<gsl_multifit_linear_workspace, LinearFree> w(gsl_multifit_linear_alloc(n, p));
  double chi2 = 0;
  // With GSL's handler off, a failure arrives here as a status.
  if (gsl_multifit_linear(X.get(), Y.get(), c.get(), cov.get(), &chi2, w.get()) != GSL_SUCCESS)
    return {};
  std::vector<double> out(p);
  for (std::size_t j = 0; j < p; ++j) {
    out[j] = gsl_vector_get(c.get(), j);
    if (!std::isfinite(out[j])) return {};
  }
  return out;
}

}  // namespace granul
