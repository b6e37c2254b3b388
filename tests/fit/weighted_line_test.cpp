/*
 * Checks a weighted straight-line fit against a parabola worked by hand, the uncertainties carried
 * through a square and a root, and the inputs that yield no line. The fit returns a variant, so
 * the tests take out either the line or a Refusal, whose reason is searched for a fragment.
 */
#include "fit/weighted_line.h"

#include <gtest/gtest.h>

#include <cmath>

namespace granul::fit {
namespace {

TEST(WeightedLine, ParabolaPointsByHand) {
  // (0,0), (1,1), (2,4), su 1: Sx 3, Sxx 5, Sy 5, Sxy 9, det = 3*5 - 9 = 6; slope (27 - 15)/6 = 2,
  // intercept (5 - 6)/3 = -1/3, var(b) = Sxx/det = 5/6, var(m) = n/det = 1/2, cov = -Sx/det,
  // residuals 1/3, -2/3, 1/3 so chi-square 2/3. With su 2 the variances grow 4 times.
  for (double su : {1.0, 2.0}) {
    SCOPED_TRACE(su);
    auto line = std::get<WeightedLine>(
        fit_weighted_line({{0, 0, su}, {1, 1, su}, {2, 4, su}}, 2, "points"));
    // The variances come from the given su alone, not rescaled by the scatter: su 2 gives var(b) =
    // 10/3 while chi-square falls to 1/6.
    double v = su * su;
    EXPECT_NEAR(line.slope, 2.0, 1e-14);
    EXPECT_NEAR(line.intercept, -1.0 / 3, 1e-14);
    EXPECT_NEAR(line.var_intercept, 5.0 / 6 * v, 1e-14);
    EXPECT_NEAR(line.var_slope, 0.5 * v, 1e-14);
    EXPECT_NEAR(line.covariance, -0.5 * v, 1e-14);
    EXPECT_NEAR(line.chi_square, 2.0 / 3 / v, 1e-14);
  }
}

TEST(WeightedLine, SquareAndRootOfAFigureStayFiniteAtZero) {
  // var(x^2) = 4 x^2 su^2 + 2 su^4: at x = 3, su 0.1: 0.36 + 0.0002.
  EXPECT_NEAR(squared({3.0, 0.1}).su, std::sqrt(0.3602), 1e-15);
  // The first-order term vanishes at x = 0, which leaves sqrt(2 su^4).
  EXPECT_NEAR(squared({0.0, 0.1}).su, std::sqrt(2.0) * 0.01, 1e-15);
  EXPECT_NEAR(square_root({4.0, 0.4}).su, 0.1, 1e-15);  // su / (2 sqrt x)
  // Here su / (2 sqrt x) would divide by zero; the expected value is sqrt(su) = sqrt(1e-4).
  EXPECT_NEAR(square_root({0.0, 1e-4}).su, 0.01, 1e-15);
}

TEST(WeightedLine, RefusesWhatDefinesNoLine) {
  struct Case {
    std::vector<LinePoint> points;
    const char* reason;
  };
  // Points are counted from 1 in the reasons, after the label passed in. Equal abscissas make the
  // determinant zero: 2*2 - 2^2.
  for (const Case& c : {Case{{{1, 1, 1}}, "1 points given, at least 2"},
                        Case{{{1, 1, 1}, {1, 2, 1}}, "same abscissa"},
                        Case{{{1, 1, 1}, {2, 2, -1}}, "points 2: its uncertainty"},
                        Case{{{1, NAN, 1}, {2, 2, 1}}, "points 1: a value"}}) {
    SCOPED_TRACE(c.reason);
    auto result = fit_weighted_line(c.points, 2, "points");
    ASSERT_TRUE(std::holds_alternative<Refusal>(result));
    EXPECT_NE(std::get<Refusal>(result).reason.find(c.reason), std::string::npos)
        << std::get<Refusal>(result).reason;
  }
}

}  // namespace
}  // namespace granul::fit
