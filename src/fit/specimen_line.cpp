// The specimen line as a sum of Voigts.
#include "fit/specimen_line.h"

#include <cmath>
#include <numbers>
#include <string>

#include "fit/voigt.h"
#include "formats/text.h"

namespace granul {

namespace {

constexpr double RAD = std::numbers::pi / 180.0;  // radians per degree
constexpr double SYMMETRIC = 1e-9;  // |asymmetry| below which the line counts as symmetric

// The K-alpha2 line's breadths and shifts relative to K-alpha1's: a breadth in s converts to
// 2-theta as lambda / cos(theta), and d(theta2) / d(theta1) is the same factor (from
// sin theta2 = (lambda2 / lambda1) sin theta1).
double ka2_scale(const Radiation& r, double tt1, double tt2) {
  return r.ka2 / r.ka1 * std::cos(0.5 * tt1 * RAD) / std::cos(0.5 * tt2 * RAD);
}

}  // namespace

SpecimenLineProfile::SpecimenLineProfile(const InstrumentProfile& instrument,
                                         const SpecimenLine& line)
    : area_(line.area) {
  const LineWidths w = widths_at(instrument.law, line.position);
  if (std::abs(w.asym) > SYMMETRIC) {
    throw LineModelRefusal("the instrument's line is asymmetric at 2-theta " +
                           number_text(line.position) + " (asymmetry " + number_text(w.asym) +
                           "): the specimen line model convolves symmetric lines only");
  }
  const SplitPseudoVoigt shape(w);
  const double h = shape.fwhm(), eta = shape.eta();
  instrument_fwhm_ = h;
  // The pseudo-Voigt mixes by height: its Cauchy part of FWHM h has the area share
  // eta (pi h / 2) / (h c), its Gauss part (1 - eta) (h / 2) sqrt(pi / ln 2) / (h c).
  const double cauchy_breadth = 0.5 * std::numbers::pi * h;
  const double gauss_breadth = 0.5 * h * std::sqrt(std::numbers::pi / std::numbers::ln2);
  const double c = eta * cauchy_breadth / h + (1 - eta) * gauss_breadth / h;
  const double share_c = eta * cauchy_breadth / (h * c), share_g = 1 - share_c;

  const Radiation& r = instrument.radiation;
  const bool doublet = r.ratio > 0;
  const double tt2 = doublet ? ka2_position(r, line.position) : 0;
  const int lines = doublet && tt2 < 180.0 ? 2 : 1;
  for (int k = 0; k < lines; ++k) {
    const double scale = k == 0 ? 1.0 : ka2_scale(r, line.position, tt2);
    const double weight = k == 0 ? 1.0 : r.ratio;
    const double centre = k == 0 ? line.position : tt2;
    const double sc = scale * line.cauchy, sg = scale * line.gauss;
    if (share_c > 0) {
      parts_[count_++] = {centre, weight * share_c, cauchy_breadth + sc, sg, scale, scale};
    }
    if (share_g > 0) {
      const double g = std::hypot(gauss_breadth, sg);
      parts_[count_++] = {centre, weight * share_g, sc, g, scale, g > 0 ? scale * sg / g : 0};
    }
  }
}

double SpecimenLineProfile::value(double two_theta) const {
  double v = 0;
  for (std::size_t k = 0; k < count_; ++k) {
    const Part& p = parts_[k];
    v += p.share * voigt(two_theta - p.centre, p.cauchy, p.gauss).value;
  }
  return area_ * v;
}

LineGradient SpecimenLineProfile::gradient(double two_theta) const {
  LineGradient g;
  for (std::size_t k = 0; k < count_; ++k) {
    const Part& p = parts_[k];
    const VoigtValue v = voigt(two_theta - p.centre, p.cauchy, p.gauss);
    g.d_area += p.share * v.value;
    g.d_position -= p.share * v.d_x * p.scale;
    g.d_cauchy += p.share * v.d_cauchy * p.scale;
    g.d_gauss += p.share * v.d_gauss * p.gauss_slope;
  }
  g.value = area_ * g.d_area;
  g.d_position *= area_;
  g.d_cauchy *= area_;
  g.d_gauss *= area_;
  return g;
}

}  // namespace granul
