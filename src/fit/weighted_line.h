// Figures with standard uncertainties, refusals, and the weighted straight line the size-strain
// relations are fitted with.
#pragma once

#include <string>
#include <variant>
#include <vector>

namespace granul::fit {

// A value with its standard uncertainty.
struct Figure {
  double value = 0;
  double su = 0;
};

// Why an analysis gave no figures at all.
struct Refusal {
  std::string reason;
};

template <class Result>
using Refusable = std::variant<Result, Refusal>;

// "1.234e-03 ± 5.6e-05" for the messages that say why a figure is missing.
std::string figure_text(const Figure& figure);
std::string number_text(double value);  // "%.4g"

// The square of a measured value, Gaussian errors: var(x^2) = 4 x^2 su^2 + 2 su^4, which stays
// positive where the first-order 2 x su vanishes (a breadth of zero measured with an su).
Figure squared(const Figure& figure);

// The root of a non-negative figure. At zero the first-order su (su / (2 sqrt x)) is unbounded;
// sqrt(su) is given instead, the root at one standard uncertainty above zero.
Figure square_root(const Figure& figure);

struct LinePoint {
  double x = 0;
  double y = 0;
  double su = 0;  // of y; the point's weight is 1 / su^2
};

// y = intercept + slope x by weighted least squares. The variances and covariance are those of
// the weights 1 / su^2 (not rescaled by chi-square, which is given so the caller can judge the
// scatter against the su).
struct WeightedLine {
  double intercept = 0;
  double slope = 0;
  double var_intercept = 0;
  double var_slope = 0;
  double covariance = 0;  // of intercept and slope
  double chi_square = 0;
  int points = 0;

  Figure intercept_figure() const;
  Figure slope_figure() const;
};

// Refuses (saying so in terms of `what`, e.g. "reflections") with fewer than `fewest` points,
// an su that is not a positive finite number, or all x equal.
Refusable<WeightedLine> fit_weighted_line(const std::vector<LinePoint>& points, int fewest,
                                          const std::string& what);

}  // namespace granul::fit
