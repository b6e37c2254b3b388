// The solver for banded problems against the dense one on the same problem: decays measured on
// blocks of points of their own, on one shared offset. The same parameters and uncertainties
// whether the bands are exact, leave out columns that matter, or a parameter reaches no point.
#include <gtest/gtest.h>

#include <cmath>

#include "instrument/least_squares_fit.h"

namespace granul {
namespace {

constexpr std::size_t BLOCKS = 3, PER_BLOCK = 40;
// The offset, then per block an amplitude and a decay length. A fourth pair of parameters,
// when asked for, reaches no point.
const std::vector<double> TRUTH = {5.0, 100, 2.0, 300, 4.0, 0.5, 2.5};

double x_of(std::size_t i) { return 0.3 * double(i % PER_BLOCK); }  // 0 to 11.7

// y = offset + A_k exp(-x / tau_k) on block k, with a fixed pattern of 0.1 % "noise" so that
// the residuals and the uncertainties are not zero.
LeastSquaresProblem decays(bool unused_pair) {
  LeastSquaresProblem p;
  p.points = BLOCKS * PER_BLOCK;
  const std::size_t params = 1 + 2 * BLOCKS + (unused_pair ? 2 : 0);
  p.start.assign(params, 1.0);
  for (std::size_t k = 0; k < BLOCKS; ++k) p.start[1 + 2 * k] = 50, p.start[2 + 2 * k] = 1.5;
  p.weights.assign(p.points, 1.0);
  const auto model = [](const std::vector<double>& x, std::size_t i) {
    const std::size_t k = i / PER_BLOCK;
    return x[0] + x[1 + 2 * k] * std::exp(-x_of(i) / x[2 + 2 * k]);
  };
  p.residuals = [model](const std::vector<double>& x, std::vector<double>& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double y = model(TRUTH, i);
      r[i] = model(x, i) - y * (1 + (i % 3 == 0 ? 1e-3 : -5e-4));
    }
  };
  p.jacobian = [params](const std::vector<double>& x, std::vector<double>& j) {
    for (std::size_t i = 0; i < BLOCKS * PER_BLOCK; ++i) {
      const std::size_t k = i / PER_BLOCK;
      const double a = x[1 + 2 * k], tau = x[2 + 2 * k], e = std::exp(-x_of(i) / tau);
      double* row = &j[i * params];
      row[0] = 1;
      row[1 + 2 * k] = e;
      row[2 + 2 * k] = a * e * x_of(i) / (tau * tau);
    }
  };
  return p;
}

// Each row's run: its block's pair; with `skip`, the run of every second row left empty.
JacobianBands bands_of(std::size_t points, bool skip) {
  JacobianBands b;
  b.shared_begin = 0;
  b.shared_end = 1;
  for (std::size_t i = 0; i < points; ++i) {
    const std::size_t k = i / PER_BLOCK;
    const bool empty = skip && i % 2;
    b.first.push_back(empty ? 0 : 1 + 2 * k);
    b.last.push_back(empty ? 0 : 3 + 2 * k);
  }
  return b;
}

TEST(BandedLeastSquares, GivesTheDenseSolversParametersAndUncertainties) {
  for (const bool unused_pair : {false, true}) {
    const LeastSquaresProblem dense = decays(unused_pair);
    const LeastSquaresResult want = fit_least_squares(dense);
    ASSERT_TRUE(want.converged) << want.reason;
    for (const bool skip : {false, true}) {
      SCOPED_TRACE(testing::Message() << "unused pair " << unused_pair << ", skip " << skip);
      LeastSquaresProblem p = decays(unused_pair);
      const JacobianBands b = bands_of(p.points, skip);
      p.bands = [b](const std::vector<double>&, JacobianBands& out) { out = b; };
      const LeastSquaresResult got = fit_least_squares(p);
      ASSERT_TRUE(got.converged) << got.reason;
      EXPECT_NEAR(got.chi2, want.chi2, 1e-9 * want.chi2);
      // Bands that leave out columns that matter make smaller steps, which the solver's test of
      // a small step stops sooner: the same minimum, to a 1e-5.
      const double tolerance = skip ? 1e-5 : 1e-7;
      for (std::size_t j = 0; j < want.x.size(); ++j) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(got.x[j], want.x[j], tolerance * std::abs(want.x[j]));
        EXPECT_NEAR(got.sigma[j], want.sigma[j], 10 * tolerance * want.sigma[j]);
      }
      if (unused_pair) {  // a parameter no point depends on: left where it started, no su
        for (std::size_t j : {7, 8}) {
          EXPECT_EQ(got.x[j], 1.0);
          EXPECT_EQ(got.sigma[j], 0.0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace granul
