// The solver's poll for a signal between its iterations: a received signal ends the fit at
// once, unconverged and naming the signal; without one the same fit converges.
#include "instrument/least_squares_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

#include "platform/interrupt.h"

namespace granul {
namespace {

// y = a exp(-b x) on 20 points with a = 3, b = 0.5, started from a = 1, b = 1.
LeastSquaresProblem decay() {
  LeastSquaresProblem p;
  p.points = 20;
  p.start = {1, 1};
  p.weights.assign(p.points, 1.0);
  p.residuals = [](const std::vector<double>& x, std::vector<double>& r) {
    for (std::size_t i = 0; i < r.size(); ++i)
      r[i] = x[0] * std::exp(-x[1] * 0.2 * i) - 3 * std::exp(-0.5 * 0.2 * i);
  };
  return p;
}

TEST(LeastSquaresFit, AReceivedSignalEndsTheIterations) {
  install_interrupt_handlers();
  std::raise(SIGINT);
  const LeastSquaresResult stopped = fit_least_squares(decay());
  reset_interrupt();
  EXPECT_FALSE(stopped.converged);
  EXPECT_EQ(stopped.interrupted, SIGINT);
  EXPECT_EQ(stopped.iterations, 0u);
  EXPECT_EQ(stopped.reason, "interrupted by SIGINT");

  const LeastSquaresResult done = fit_least_squares(decay());
  EXPECT_TRUE(done.converged) << done.reason;
  EXPECT_EQ(done.interrupted, 0);
  EXPECT_NEAR(done.x[0], 3, 1e-8);
  EXPECT_NEAR(done.x[1], 0.5, 1e-8);
}

// Started at the exact answer of noise-free data, with a third parameter whose value is zero
// (c x^2 added, c = 0), no step lowers the cost: the fit is done there, not "unconverged".
TEST(LeastSquaresFit, AFitStartedAtItsMinimumHasConverged) {
  LeastSquaresProblem p = decay();
  p.start = {3, 0.5, 0};
  p.residuals = [](const std::vector<double>& x, std::vector<double>& r) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      const double t = 0.2 * i;
      r[i] = x[0] * std::exp(-x[1] * t) + x[2] * t * t - 3 * std::exp(-0.5 * t);
    }
  };
  const LeastSquaresResult done = fit_least_squares(p);
  EXPECT_TRUE(done.converged) << done.reason;
  EXPECT_NEAR(done.x[0], 3, 1e-12);
  EXPECT_NEAR(done.x[2], 0, 1e-12);
}

}  // namespace
}  // namespace granul
