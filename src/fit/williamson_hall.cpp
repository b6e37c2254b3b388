// Williamson-Hall lines of integral breadths.
#include "fit/williamson_hall.h"

#include <cmath>

namespace granul::fit {

namespace {

// Turns each reflection into an x, y point in the coordinates of the chosen rule, fits a weighted
// line through the points, then reads a size from the intercept and a strain from the slope. Bad
// input or a refused fit ends the analysis with a Refusal. An intercept or slope of the wrong sign
// only leaves its own figure empty and adds a flag, so the line and the other figure still reach
// the caller.
constexpr int FEWEST_REFLECTIONS = 3;  // two points always lie on a line: no check of the rule

LinePoint rule_point(WilliamsonHallRule rule, const BreadthAtPosition& r) {
  switch (rule) {
    case WilliamsonHallRule::cauchy:
      return {r.s, r.breadth.value, r.breadth.su};
    case WilliamsonHallRule::gauss: {
      // Squaring the breadth changes its su and so the point's weight: 0.01 with su 0.001 becomes
      // 1e-4 with su about 2.0e-5.
      Figure square = squared(r.breadth);
      return {r.s * r.s, square.value, square.su};
    }
    case WilliamsonHallRule::cauchy_gauss:
      return {r.s * r.s, r.breadth.value, r.breadth.su};
  }
  return {};
}

// D from the intercept: 1 / b (Cauchy, Cauchy-Gauss) or 1 / sqrt(b) (Gauss).
void size_from_intercept(WilliamsonHall& wh) {
  Figure b = wh.line.intercept_figure();
  // Written as a negated test so that a NaN intercept is flagged too.
  if (!(b.value > 0.0)) {
    wh.flags.push_back("intercept " + figure_text(b) + " is not positive: no size");
    return;
  }
  // First-order propagation. For Gauss, b = 1e-4 with su 2e-6 gives D = 100 with su 1.
  if (wh.rule == WilliamsonHallRule::gauss)
    wh.size = Figure{1.0 / std::sqrt(b.value), b.su / (2.0 * b.value * std::sqrt(b.value))};
  else
    wh.size = Figure{1.0 / b.value, b.su / (b.value * b.value)};
}

// e from the slope: m / 2 (Cauchy), sqrt(m) / 2 (Gauss), m / lambda (Cauchy-Gauss).
void strain_from_slope(WilliamsonHall& wh, double wavelength) {
  Figure m = wh.line.slope_figure();
  bool gauss = wh.rule == WilliamsonHallRule::gauss;
  // Gauss also excludes a slope of exactly zero, because its su below divides by e.
  if (m.value < 0.0 || (gauss && m.value == 0.0)) {
    wh.flags.push_back("slope " + figure_text(m) + (gauss ? " is not positive" : " is below zero") +
                       ": no strain");
    return;
  }
  if (gauss) {
    double e = std::sqrt(m.value) / 2.0;
    wh.strain = Figure{e, m.su / (8.0 * e)};
  } else if (wh.rule == WilliamsonHallRule::cauchy) {
    wh.strain = Figure{m.value / 2.0, m.su / 2.0};
  } else {
    wh.strain = Figure{m.value / wavelength, m.su / wavelength};
  }
}

}  // namespace

Refusable<WilliamsonHall> williamson_hall(WilliamsonHallRule rule,
                                          const std::vector<BreadthAtPosition>& reflections,
                                          double wavelength) {
  std::vector<LinePoint> points;
  for (size_t i = 0; i < reflections.size(); ++i) {
    if (!(reflections[i].breadth.value > 0.0))
      return Refusal{"reflection " + std::to_string(i + 1) + ": its breadth is not positive"};
    points.push_back(rule_point(rule, reflections[i]));
  }
  // Only this rule divides by the wavelength, so the others accept any value.
  if (rule == WilliamsonHallRule::cauchy_gauss && !(wavelength > 0.0))
    return Refusal{"the wavelength " + number_text(wavelength) + " A is not positive"};
  Refusable<WeightedLine> line = fit_weighted_line(points, FEWEST_REFLECTIONS, "reflections");
  if (auto* refusal = std::get_if<Refusal>(&line)) return *refusal;
  WilliamsonHall wh;
  wh.rule = rule;
  wh.line = std::get<WeightedLine>(line);
  size_from_intercept(wh);
  strain_from_slope(wh, wavelength);
  return wh;
}

}  // namespace granul::fit
