// Voigt line relations in reciprocal units.
#include "fit/voigt_relations.h"

#include <cmath>
#include <numbers>

namespace granul::fit {

namespace {

constexpr double PI = std::numbers::pi;
constexpr double SQRT_PI = 1.7724538509055160273;
// Above this k = beta_C / (sqrt(pi) beta_G) the asymptotic series of erfc is used: at k = 10 its
// terms fall below 1e-17 after 14 of them, long before they start to grow again (n ~ k^2).
constexpr double SERIES_FROM_K = 10.0;

double bragg_angle(double two_theta_deg) { return two_theta_deg * PI / 360.0; }

// S(u) = sum (-1)^n (2n-1)!! u^n and its derivative, u = 1 / (2 k^2): sqrt(pi) k erfcx(k) = S.
struct AsymptoticSum {
  double value = 0;
  double derivative = 0;
};

AsymptoticSum asymptotic_sum(double u) {
  AsymptoticSum sum{1.0, 0.0};
  double term = 1.0;  // (-1)^n (2n-1)!! u^n
  for (int n = 1; n < 40; ++n) {
    double previous = term;
    term *= -(2.0 * n - 1.0) * u;
    sum.value += term;
    sum.derivative += n * (-(2.0 * n - 1.0)) * previous;
    if (std::fabs(term) < 1e-18) break;
  }
  return sum;
}

bool use_series(double beta_c, double beta_g) { return beta_c >= SERIES_FROM_K * SQRT_PI * beta_g; }

// u = 1 / (2 k^2) written from the breadths, finite also for beta_G = 0.
double series_argument(double beta_c, double beta_g) {
  return PI * beta_g * beta_g / (2.0 * beta_c * beta_c);
}

}  // namespace

double reciprocal_position(double two_theta_deg, double wavelength) {
  return 2.0 * std::sin(bragg_angle(two_theta_deg)) / wavelength;
}

double breadth_to_reciprocal(double breadth_deg, double two_theta_deg, double wavelength) {
  return breadth_deg * PI / 180.0 * std::cos(bragg_angle(two_theta_deg)) / wavelength;
}

double breadth_to_degrees(double breadth_s, double two_theta_deg, double wavelength) {
  return breadth_s * wavelength / std::cos(bragg_angle(two_theta_deg)) * 180.0 / PI;
}

double scaled_erfc(double k) {
  if (k >= SERIES_FROM_K) return asymptotic_sum(1.0 / (2.0 * k * k)).value / (SQRT_PI * k);
  // Extended precision keeps exp(k^2) from magnifying the rounding of k^2 (k^2 = 100 at the
  // switch would cost 1e-14 in double).
  long double kl = k;
  return static_cast<double>(std::exp(kl * kl) * std::erfc(kl));
}

double voigt_integral_breadth(double beta_c, double beta_g) {
  if (beta_g == 0.0) return beta_c;
  if (use_series(beta_c, beta_g))
    return beta_c / asymptotic_sum(series_argument(beta_c, beta_g)).value;
  double k = beta_c / (SQRT_PI * beta_g);
  return beta_g / scaled_erfc(k);
}

VoigtBreadthGradient voigt_integral_breadth_gradient(double beta_c, double beta_g) {
  if (use_series(beta_c, beta_g)) {
    // beta = beta_C / S(u), u = pi beta_G^2 / (2 beta_C^2).
    double u = series_argument(beta_c, beta_g);
    AsymptoticSum s = asymptotic_sum(u);
    double s2 = s.value * s.value;
    return {1.0 / s.value + 2.0 * u * s.derivative / s2, -PI * s.derivative / (2.0 * beta_c * s2)};
  }
  // beta = beta_G / E(k), E' = 2 k E - 2 / sqrt(pi).
  double k = beta_c / (SQRT_PI * beta_g);
  double e = scaled_erfc(k);
  double e2 = e * e;
  double d_cauchy = (2.0 / PI - 2.0 * k * e / SQRT_PI) / e2;
  double d_gauss = (e * (1.0 + 2.0 * k * k) - 2.0 * k / SQRT_PI) / e2;
  return {d_cauchy, d_gauss / (2.0 * beta_g)};
}

double voigt_fwhm(double beta_c, double beta_g) {
  double f_c = 2.0 * beta_c / PI;
  double f_g = 2.0 * std::sqrt(std::log(2.0) / PI) * beta_g;
  return 0.5346 * f_c + std::sqrt(0.2166 * f_c * f_c + f_g * f_g);
}

namespace {

// FWHM / beta of the Voigt with beta_C = t, beta_G = 1 - t: falls from the Gauss value at t = 0
// to the Cauchy value at t = 1.
double shape_ratio(double t) { return voigt_fwhm(t, 1.0 - t) / voigt_integral_breadth(t, 1.0 - t); }

}  // namespace

std::optional<VoigtParts> voigt_parts(double integral_breadth, double fwhm) {
  if (!(integral_breadth > 0.0) || !(fwhm > 0.0)) return std::nullopt;
  double ratio = fwhm / integral_breadth;
  if (ratio > shape_ratio(0.0) || ratio < shape_ratio(1.0)) return std::nullopt;
  double low = 0.0, high = 1.0;  // shape_ratio(low) >= ratio >= shape_ratio(high)
  for (int step = 0; step < 100 && high - low > 1e-17; ++step) {
    double mid = 0.5 * (low + high);
    (shape_ratio(mid) >= ratio ? low : high) = mid;
  }
  double t = 0.5 * (low + high);
  double scale = integral_breadth / voigt_integral_breadth(t, 1.0 - t);
  return VoigtParts{t * scale, (1.0 - t) * scale};
}

double voigt_fourier_coefficient(double beta_c, double beta_g, double column_length) {
  double l = column_length;
  return std::exp(-2.0 * l * beta_c - PI * l * l * beta_g * beta_g);
}

}  // namespace granul::fit
