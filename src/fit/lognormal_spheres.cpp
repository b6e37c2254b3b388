// Lognormal spheres from D_A and D_V.
#include "fit/lognormal_spheres.h"

#include <cmath>

namespace granul::fit {

namespace {

// Relative standard uncertainties of D_A and D_V and their relative covariance.
struct RelativeErrors {
  double area = 0, volume = 0, covariance = 0;
};

// A figure D_A^a D_V^b c: its relative variance is a^2 rA^2 + b^2 rV^2 + 2 a b rAV.
Figure power_law(double value, double a, double b, const RelativeErrors& r) {
  double rel_var =
      a * a * r.area * r.area + b * b * r.volume * r.volume + 2.0 * a * b * r.covariance;
  return {value, value * std::sqrt(std::fmax(rel_var, 0.0))};
}

}  // namespace

Refusable<LognormalSpheres> lognormal_spheres(const Figure& area_size, const Figure& volume_size,
                                              double covariance) {
  double d_a = area_size.value, d_v = volume_size.value;
  if (!(d_a > 0.0) || !(d_v > 0.0))
    return Refusal{"the sizes D_A = " + number_text(d_a) + " A and D_V = " + number_text(d_v) +
                   " A must both be positive"};
  double ratio = d_v / d_a;
  if (!(ratio > 9.0 / 8.0))
    return Refusal{"D_V / D_A = " + number_text(ratio) +
                   " is not above 9/8, which a lognormal distribution of spheres needs"};
  RelativeErrors r{area_size.su / d_a, volume_size.su / d_v, covariance / (d_a * d_v)};
  // With q = exp(sigma^2) = 8 D_V / (9 D_A): m = (3/2) D_A q^(-5/2), <D> = m q^(1/2).
  double q = 8.0 * ratio / 9.0;
  LognormalSpheres dist;
  double s2 = std::log(q);
  // sigma^2 = ln D_V - ln D_A + ln(8/9): absolute variance rA^2 + rV^2 - 2 rAV.
  dist.width_squared = {
      s2, std::sqrt(std::fmax(r.area * r.area + r.volume * r.volume - 2.0 * r.covariance, 0.0))};
  dist.width = square_root(dist.width_squared);
  dist.median = power_law(1.5 * d_a * std::pow(q, -2.5), 3.5, -2.5, r);
  dist.number_mean = power_law(1.5 * d_a * std::pow(q, -2.0), 3.0, -2.0, r);
  dist.area_mean = power_law(1.5 * d_a, 1.0, 0.0, r);
  dist.volume_mean = power_law(4.0 * d_v / 3.0, 0.0, 1.0, r);
  return dist;
}

}  // namespace granul::fit
