// The split pseudo-Voigt line and its widths as functions of 2-theta.
#include "instrument/profile_shape.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace granul {

namespace {

constexpr double RAD = std::numbers::pi / 180.0;  // radians per degree
constexpr double LN2 = std::numbers::ln2;
constexpr double SMALLEST_FWHM = 1e-6;  // degrees; keeps a vanishing width finite

double tan_theta(double two_theta) { return std::tan(0.5 * two_theta * RAD); }

}  // namespace

double gauss_fwhm_squared(const WidthLaw& law, double two_theta) {
  const double t = tan_theta(two_theta);
  return law.U * t * t + law.V * t + law.W;
}

double lorentz_fwhm(const WidthLaw& law, double two_theta) {
  const double th = 0.5 * two_theta * RAD;
  return law.X * std::tan(th) + law.Y / std::cos(th);
}

double asymmetry(const WidthLaw& law, double two_theta) {
  const double t = (two_theta - 90.0) / 90.0;
  return law.A[0] + (law.A[1] + law.A[2] * t) * t;
}

LineWidths widths_at(const WidthLaw& law, double two_theta) {
  return {std::sqrt(std::max(0.0, gauss_fwhm_squared(law, two_theta))),
          lorentz_fwhm(law, two_theta), asymmetry(law, two_theta)};
}

SplitPseudoVoigt::SplitPseudoVoigt(const LineWidths& w) {
  // Thompson, Cox and Hastings (J. Appl. Cryst. 20, 1987): FWHM and mixing of the pseudo-Voigt
  // closest to the Voigt of the two widths.
  const double g = std::max(w.gauss, 0.0), l = std::max(w.lorentz, 0.0);
  const double g2 = g * g, l2 = l * l;
  const double h5 = g2 * g2 * g + 2.69269 * g2 * g2 * l + 2.42843 * g2 * g * l2 +
                    4.47163 * g2 * l2 * l + 0.07842 * g * l2 * l2 + l2 * l2 * l;
  fwhm_ = std::max(std::pow(h5, 0.2), SMALLEST_FWHM);
  const double q = l / fwhm_;
  eta_ = std::clamp(1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q, 0.0, 1.0);
  const double a = std::clamp(w.asym, -0.99, 0.99);
  left_ = fwhm_ * (1 - a);
  right_ = fwhm_ * (1 + a);
  // A pseudo-Voigt of FWHM H and height 1 has area H c; the two halves together have the area
  // (left + right) / 2 c = H c.
  const double c =
      eta_ * 0.5 * std::numbers::pi + (1 - eta_) * 0.5 * std::sqrt(std::numbers::pi / LN2);
  height_ = 1.0 / (fwhm_ * c);
}

double SplitPseudoVoigt::operator()(double dx) const {
  const double u = dx / (dx < 0 ? left_ : right_);
  const double u2 = 4 * u * u;
  return height_ * (eta_ / (1 + u2) + (1 - eta_) * std::exp(-LN2 * u2));
}

double ka2_position(const Radiation& r, double two_theta1) {
  const double s = std::sin(0.5 * two_theta1 * RAD) * r.ka2 / r.ka1;
  if (s >= 1) return 180.0;
  return 2.0 * std::asin(s) / RAD;
}

double doublet_value(const SplitPseudoVoigt& line, double ratio, double two_theta1,
                     double two_theta2, double two_theta) {
  double v = line(two_theta - two_theta1);
  if (ratio > 0) v += ratio * line(two_theta - two_theta2);
  return v;
}

}  // namespace granul
