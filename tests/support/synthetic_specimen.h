// Broadened lines made apart from the fit's line model: the Voigt as a numerical convolution of
// a Gauss and a Cauchy profile, and a specimen line as the numerical convolution of the
// instrument's doublet with the specimen Voigt, both by GSL's adaptive quadrature.
#pragma once

#include <gsl/gsl_integration.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "fit/specimen_line.h"
#include "fit/voigt.h"
#include "formats/measured_pattern.h"

namespace granul::test {

class Quadrature {
 public:
  Quadrature() : w_(gsl_integration_workspace_alloc(LIMIT), gsl_integration_workspace_free) {}

  // The integral of f over [a, b], with `breaks` (inside it) where f is sharp.
  double over(const std::function<double(double)>& f, double a, double b,
              std::vector<double> breaks = {}) {
    breaks.push_back(a);
    breaks.push_back(b);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(
        std::remove_if(breaks.begin(), breaks.end(), [&](double t) { return t < a || t > b; }),
        breaks.end());
    breaks.erase(
        std::unique(breaks.begin(), breaks.end(), [](double x, double y) { return y - x < 1e-6; }),
        breaks.end());
    gsl_function g = function_of(f);
    double v = 0, err = 0;
    gsl_integration_qagp(&g, breaks.data(), breaks.size(), 0, 1e-10, LIMIT, w_.get(), &v, &err);
    return v;
  }
  // The integral of f over (-inf, a] (`below`) or [a, inf).
  double tail(const std::function<double(double)>& f, double a, bool below) {
    gsl_function g = function_of(f);
    double v = 0, err = 0;
    if (below)
      gsl_integration_qagil(&g, a, 0, 1e-10, LIMIT, w_.get(), &v, &err);
    else
      gsl_integration_qagiu(&g, a, 0, 1e-10, LIMIT, w_.get(), &v, &err);
    return v;
  }

 private:
  static constexpr std::size_t LIMIT = 2000;
  static gsl_function function_of(const std::function<double(double)>& f) {
    gsl_function g;
    g.function = [](double t, void* p) {
      return (*static_cast<const std::function<double(double)>*>(p))(t);
    };
    g.params = const_cast<std::function<double(double)>*>(&f);
    return g;
  }
  std::unique_ptr<gsl_integration_workspace, void (*)(gsl_integration_workspace*)> w_;
};

// The Voigt of integral breadths beta_C and beta_G at x: the Gauss profile exp(-pi t^2 /
// beta_G^2) / beta_G times the Cauchy profile 1 / (beta_C (1 + pi^2 (x - t)^2 / beta_C^2)),
// integrated over t where the Gauss profile is not below exp(-36 pi) of its height.
inline double numerical_voigt(double x, double cauchy, double gauss) {
  Quadrature q;
  auto f = [&](double t) {
    const double u = std::numbers::pi * (x - t) / cauchy;
    return std::exp(-std::numbers::pi * t * t / (gauss * gauss)) / gauss / (cauchy * (1 + u * u));
  };
  return q.over(f, -6 * gauss, 6 * gauss, {x, 0.0});
}

// The specimen line at 2-theta: the instrument's unit doublet at the line's position,
// integrated against the specimen Voigt; the K-alpha2 line with the specimen's breadths in s
// turned into 2-theta at its own angle (lambda2 cos theta1 / (lambda1 cos theta2) times).
inline double convolved_line(const InstrumentProfile& inst, const SpecimenLine& l, double tt) {
  const Radiation& r = inst.radiation;
  const SplitPseudoVoigt shape(widths_at(inst.law, l.position));
  if (l.cauchy == 0 && l.gauss == 0) {  // no broadening: the instrument's line itself
    return l.area * doublet_value(shape, r.ratio, l.position, ka2_position(r, l.position), tt);
  }
  auto one = [&](double centre, double scale) {
    auto f = [&](double t) {
      return shape(t - centre) * voigt(tt - t, scale * l.cauchy, scale * l.gauss).value;
    };
    Quadrature q;
    const double a = std::min(centre, tt) - 5, b = std::max(centre, tt) + 5;
    return q.tail(f, a, true) + q.over(f, a, b, {centre, tt}) + q.tail(f, b, false);
  };
  double v = one(l.position, 1.0);
  if (r.ratio > 0) {
    const double deg = std::numbers::pi / 180;
    const double t2 = ka2_position(r, l.position);
    const double scale =
        r.ka2 / r.ka1 * std::cos(0.5 * l.position * deg) / std::cos(0.5 * t2 * deg);
    v += r.ratio * one(t2, scale);
  }
  return l.area * v;
}

// A counted pattern of the lines on a flat background, in `step` degree steps over [lo, hi].
inline MeasuredPattern specimen_pattern(const InstrumentProfile& inst,
                                        const std::vector<SpecimenLine>& lines, double lo,
                                        double hi, double step, double background) {
  MeasuredPattern p;
  p.source = "made.xy";
  p.format = "made";
  p.counts = true;
  const auto steps = static_cast<std::size_t>(std::lround((hi - lo) / step));
  for (std::size_t i = 0; i <= steps; ++i) {
    const double tt = lo + double(i) * step;
    double y = background;
    for (const SpecimenLine& l : lines) y += convolved_line(inst, l, tt);
    p.two_theta.push_back(tt);
    p.y.push_back(y);
  }
  return p;
}

}  // namespace granul::test
