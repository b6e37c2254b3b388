// What the adapters to GSL's solvers share: GSL told not to abort, a solver's final status
// said in words, and the measures of its solution.
#pragma once

#include <gsl/gsl_vector.h>

#include <cstddef>
#include <string>
#include <vector>

#include "instrument/least_squares_fit.h"

namespace granul {

// GSL aborts on an error unless told not to; every call of its solvers checks the status.
void quiet_gsl();

// Empty for success; else why the solver stopped.
std::string stopped_reason(int status, std::size_t max_iterations);

std::vector<double> to_vector(const gsl_vector* v);

// The parameters, iterations, chi-squared and reduced chi-squared of a solution whose weighted
// residuals are `residual`.
void set_solution(const gsl_vector* x, std::size_t iterations, const gsl_vector* residual,
                  LeastSquaresResult& out);

}  // namespace granul
