// The specimen line as a sum of Voigts.
#include "fit/specimen_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "fit/voigt.h"

namespace granul {

namespace {

constexpr double RAD = std::numbers::pi / 180.0;  // radians per degree
constexpr double SYMMETRIC = 1e-9;  // |asymmetry| below which the line has no odd part

// The K-alpha2 line's breadths and shifts relative to K-alpha1's: a breadth in s converts to
// 2-theta as lambda / cos(theta), and d(theta2) / d(theta1) is the same factor (from
// sin theta2 = (lambda2 / lambda1) sin theta1).
double ka2_scale(const Radiation& r, double tt1, double tt2) {
  return r.ka2 / r.ka1 * std::cos(0.5 * tt1 * RAD) / std::cos(0.5 * tt2 * RAD);
}

}  // namespace

SpecimenLineProfile::SpecimenLineProfile(const InstrumentProfile& instrument,
                                         const SpecimenLine& line, bool derivatives)
    : area_(line.area) {
  const LineWidths w = widths_at(instrument.law, line.position);
  const SplitPseudoVoigt shape(w);
  instrument_fwhm_ = shape.fwhm();
  const Radiation& r = instrument.radiation;
  const double tt2 = r.ratio > 0 ? ka2_position(r, line.position) : 180.0;
  const bool asymmetric = std::abs(w.asym) > SYMMETRIC;
  for (int k = 0; k < (tt2 < 180.0 ? 2 : 1); ++k) {
    const double scale = k == 0 ? 1.0 : ka2_scale(r, line.position, tt2);
    const double weight = k == 0 ? 1.0 : r.ratio, centre = k == 0 ? line.position : tt2;
    add_even_parts(shape, centre, weight, scale, line);
    if (asymmetric) {
      odd_.push_back(
          {centre, weight, scale, OddRemainder(shape, scale * line.cauchy, scale * line.gauss, derivatives)});
    }
  }
}

// The even part: (1 - a) / 2 of the unit pseudo-Voigt of the left FWHM H (1 - a) and
// (1 + a) / 2 of the right one's (a the asymmetry, both halves of the split line of height
// 1 / (H c)); each pseudo-Voigt mixes by height, so its Cauchy part of FWHM f holds the area
// eta (pi f / 2) / (f c) and its Gauss part the rest.
void SpecimenLineProfile::add_even_parts(const SplitPseudoVoigt& shape, double centre,
                                         double weight, double scale, const SpecimenLine& line) {
  const double h = shape.fwhm(), eta = shape.eta();
  const double cauchy_per_fwhm = 0.5 * std::numbers::pi;
  const double gauss_per_fwhm = 0.5 * std::sqrt(std::numbers::pi / std::numbers::ln2);
  const double c = eta * cauchy_per_fwhm + (1 - eta) * gauss_per_fwhm;
  const double share_c = eta * cauchy_per_fwhm / c, share_g = 1 - share_c;
  const double a = shape.asymmetry();
  const int sides = std::abs(a) > SYMMETRIC ? 2 : 1;
  const double sc = scale * line.cauchy, sg = scale * line.gauss;
  Centre& at = centres_[centre_count_++];
  at.centre = centre;
  at.scale = scale;
  at.begin = count_;
  for (int side = 0; side < sides; ++side) {
    const double f = sides == 1 ? h : h * (side == 0 ? 1 - a : 1 + a);
    const double half = sides == 1 ? 1.0 : 0.5 * f / h;
    if (share_c > 0) {
      parts_[count_++] = {centre, weight * half * share_c, cauchy_per_fwhm * f + sc, sg, scale,
                          scale};
    }
    if (share_g > 0) {
      const double g = std::hypot(gauss_per_fwhm * f, sg);
      parts_[count_++] = {centre, weight * half * share_g,   sc, g,
                          scale,  g > 0 ? scale * sg / g : 0};
    }
  }
  at.end = count_;
  for (std::size_t k = at.begin; k < at.end; ++k) {
    const Part& p = parts_[k];
    at.tail.add(p.share, p.cauchy, p.gauss, p.scale, p.gauss_slope);
    at.reach = std::max(at.reach, VoigtTail::reach(p.cauchy, p.gauss));
  }
}

double SpecimenLineProfile::value(double two_theta) const {
  double v = 0;
  for (std::size_t c = 0; c < centre_count_; ++c) {
    const Centre& at = centres_[c];
    const double x = two_theta - at.centre;
    if (std::abs(x) > at.reach) {
      v += at.tail.value(x);
      continue;
    }
    for (std::size_t k = at.begin; k < at.end; ++k) {
      const Part& p = parts_[k];
      v += p.share * voigt(x, p.cauchy, p.gauss).value;
    }
  }
  for (const Odd& o : odd_) v += o.weight * o.remainder.at(two_theta - o.centre).value;
  return area_ * v;
}

LineGradient SpecimenLineProfile::gradient(double two_theta) const {
  LineGradient g;
  for (std::size_t c = 0; c < centre_count_; ++c) {
    const Centre& at = centres_[c];
    const double x = two_theta - at.centre;
    if (std::abs(x) > at.reach) {
      const VoigtValue v = at.tail.at(x);  // its breadth slopes are in it already
      g.d_area += v.value;
      g.d_position -= v.d_x * at.scale;
      g.d_cauchy += v.d_cauchy;
      g.d_gauss += v.d_gauss;
      continue;
    }
    for (std::size_t k = at.begin; k < at.end; ++k) {
      const Part& p = parts_[k];
      const VoigtValue v = voigt(x, p.cauchy, p.gauss);
      g.d_area += p.share * v.value;
      g.d_position -= p.share * v.d_x * p.scale;
      g.d_cauchy += p.share * v.d_cauchy * p.scale;
      g.d_gauss += p.share * v.d_gauss * p.gauss_slope;
    }
  }
  for (const Odd& o : odd_) {
    const RemainderValue v = o.remainder.at(two_theta - o.centre);
    g.d_area += o.weight * v.value;
    g.d_position -= o.weight * v.d_x * o.scale;
    g.d_cauchy += o.weight * v.d_cauchy * o.scale;
    g.d_gauss += o.weight * v.d_gauss * o.scale;
  }
  g.value = area_ * g.d_area;
  g.d_position *= area_;
  g.d_cauchy *= area_;
  g.d_gauss *= area_;
  return g;
}

}  // namespace granul
