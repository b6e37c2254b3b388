// Figures, refusals and the weighted straight line.
#include "fit/weighted_line.h"

#include <gsl/gsl_fit.h>

#include <cmath>
#include <cstdio>

namespace granul::fit {

std::string figure_text(const Figure& figure) {
  char text[64];
  std::snprintf(text, sizeof text, "%.4g ± %.2g", figure.value, figure.su);
  return text;
}

std::string number_text(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// The su is that of the square of a normally distributed value: the 2 s^4 term keeps it above zero
// at x = 0, where the first-order 2 |x| s vanishes, so 0 ± 0.1 gives 0 ± 0.014.
Figure squared(const Figure& figure) {
  double x = figure.value, s = figure.su;
  return {x * x, std::sqrt(4.0 * x * x * s * s + 2.0 * s * s * s * s)};
}

Figure square_root(const Figure& figure) {
  // The first-order su / (2 root) diverges at zero, so there the su is the root of the value one
  // su up: 0 ± 0.04 gives 0 ± 0.2.
  double root = std::sqrt(figure.value);
  if (root > 0.0) return {root, figure.su / (2.0 * root)};
  return {0.0, std::sqrt(figure.su)};
}

// The covariance is not carried here; a quantity built from both intercept and slope must take it
// from the line.
Figure WeightedLine::intercept_figure() const { return {intercept, std::sqrt(var_intercept)}; }
Figure WeightedLine::slope_figure() const { return {slope, std::sqrt(var_slope)}; }

namespace {

// An empty string means the points are usable.
std::string point_problem(const std::vector<LinePoint>& points, const std::string& what) {
  for (size_t i = 0; i < points.size(); ++i) {
    const LinePoint& p = points[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y))
      return what + " " + std::to_string(i + 1) + ": a value is not a finite number";
    // Negated so that a NaN su is refused too.
    if (!(p.su > 0.0) || !std::isfinite(p.su))
      return what + " " + std::to_string(i + 1) + ": its uncertainty is not a positive number";
  }
  // One differing abscissa is enough; without it the slope's normal equations are singular.
  for (const LinePoint& p : points)
    if (p.x != points.front().x) return "";
  return "all " + what + " lie at the same abscissa, so no line is defined";
}

}  // namespace

Refusable<WeightedLine> fit_weighted_line(const std::vector<LinePoint>& points, int fewest,
                                          const std::string& what) {
  int n = static_cast<int>(points.size());
  if (n < fewest)
    return Refusal{std::to_string(n) + " " + what + " given, at least " + std::to_string(fewest) +
                   " are needed"};
  if (std::string problem = point_problem(points, what); !problem.empty()) return Refusal{problem};
  std::vector<double> x, y, w;
  for (const LinePoint& p : points) {
    x.push_back(p.x);
    y.push_back(p.y);
    // Weights are inverse variances (su 0.5 weighs 4), so the fitted variances follow from the su
    // alone, unscaled by chi-square.
    w.push_back(1.0 / (p.su * p.su));
  }
  WeightedLine line;
  line.points = n;
  gsl_fit_wlinear(x.data(), 1, w.data(), 1, y.data(), 1, points.size(), &line.intercept,
                  &line.slope, &line.var_intercept, &line.covariance, &line.var_slope,
                  &line.chi_square);
  return line;
}

}  // namespace granul::fit
