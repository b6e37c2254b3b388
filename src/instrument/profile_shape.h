// The instrument's line profile: a split pseudo-Voigt whose Gaussian and Lorentzian widths and
// asymmetry are smooth functions of 2-theta, doubled into the K-alpha1/K-alpha2 lines.
#pragma once

#include <array>

namespace granul {

struct Radiation {
  double ka1 = 0, ka2 = 0;  // angstrom
  double ratio = 0;         // K-alpha2 / K-alpha1 intensity; 0: one line only
};

// The widths as functions of 2-theta (theta the Bragg angle, widths in degrees 2-theta):
// Gaussian FWHM^2 = U tan^2 + V tan + W, Lorentzian FWHM = X tan + Y / cos, asymmetry
// A0 + A1 t + A2 t^2 with t = (2-theta - 90) / 90.
struct WidthLaw {
  double U = 0, V = 0, W = 0;  // degrees^2
  double X = 0, Y = 0;         // degrees
  std::array<double, 3> A{};   // dimensionless
};

// The line's widths at one angle.
struct LineWidths {
  double gauss = 0;    // FWHM, degrees 2-theta
  double lorentz = 0;  // FWHM, degrees 2-theta
  double asym = 0;     // (right - left) / (right + left) half widths
};

double gauss_fwhm_squared(const WidthLaw& law, double two_theta);
double lorentz_fwhm(const WidthLaw& law, double two_theta);
double asymmetry(const WidthLaw& law, double two_theta);

// The widths of the law at the angle; a Gaussian FWHM^2 below zero gives a Gaussian width 0
// (a fit refuses such a law over its range, see check_law in standard_fit.h).
LineWidths widths_at(const WidthLaw& law, double two_theta);

// One line of unit area: the pseudo-Voigt that approximates the Voigt of the two widths
// (Thompson, Cox and Hastings), split at its maximum into a left half of FWHM H (1 - asym) and a
// right half of FWHM H (1 + asym), so that the whole FWHM stays H.
class SplitPseudoVoigt {
 public:
  explicit SplitPseudoVoigt(const LineWidths& w);
  double operator()(double dx) const;  // per degree, at dx degrees from the maximum
  double fwhm() const { return fwhm_; }
  double eta() const { return eta_; }
  double asymmetry() const { return (right_ - left_) / (right_ + left_); }  // as clamped

 private:
  double fwhm_ = 0, eta_ = 0, left_ = 0, right_ = 0, height_ = 0;
};

// 2-theta of the K-alpha2 line of the reflection whose K-alpha1 line lies at `two_theta1`;
// a reflection whose K-alpha2 line cannot be reached lies at 180.
double ka2_position(const Radiation& r, double two_theta1);

// The doublet of unit K-alpha1 area at 2-theta: the line at `two_theta1` plus `ratio` times
// the line at `two_theta2`.
double doublet_value(const SplitPseudoVoigt& line, double ratio, double two_theta1,
                     double two_theta2, double two_theta);

}  // namespace granul
