// Checks common to every format reader.
#include "formats/measured_pattern.h"

#include <algorithm>
#include <cmath>

#include "formats/text.h"

namespace granul {

// An empty where drops the comma too: "FILE: WHAT". Callers rely on this not returning, as
// field_value does when it dereferences its number after the check.
void bad_input(const std::string& file, const std::string& where, const std::string& what) {
  throw InputError(file + (where.empty() ? "" : ", " + where) + ": " + what);
}

namespace {

void check_angles(const MeasuredPattern& p) {
  for (std::size_t i = 0; i < p.two_theta.size(); ++i) {
    const double tt = p.two_theta[i];
    const std::string where = "point " + std::to_string(i + 1);
    // This comes first because every comparison with NaN is false, so NaN would pass all the tests
    // below.
    if (!std::isfinite(tt)) bad_input(p.source, where, "2-theta is not a finite number");
    if (tt > 180.0)
      bad_input(p.source, where, "2-theta " + number_text(tt) + " is beyond 180 degrees");
    if (tt <= 0.0)
      bad_input(p.source, where, "2-theta " + number_text(tt) + " is not above 0 degrees");
    // Equal neighbours are refused as well: 10.00, 10.02, 10.02 fails at point 3.
    if (i > 0 && tt <= p.two_theta[i - 1]) {
      bad_input(p.source, where,
                "2-theta " + number_text(tt) + " does not increase (a step of zero or below)");
    }
  }
}

}  // namespace

void check_room_for_point(std::size_t points, const std::string& file, const std::string& where) {
  // The count is of points already held, so the call belongs before the append: with MAX_POINTS -
  // 1 held one more fits, with MAX_POINTS it throws.
  if (points >= MAX_POINTS) {
    bad_input(file, where,
              "more than " + std::to_string(MAX_POINTS) + " points in one scan, the limit");
  }
}

void check_pattern(const MeasuredPattern& p) {
  if (p.two_theta.empty()) bad_input(p.source, "", "no data points found");
  // Must precede the loops below, which index sigma by the positions of y.
  if (p.y.size() != p.two_theta.size() || (!p.sigma.empty() && p.sigma.size() != p.y.size())) {
    bad_input(p.source, "", "the columns of the data have different lengths");
  }
  check_angles(p);
  for (std::size_t i = 0; i < p.y.size(); ++i) {
    const std::string where = "point " + std::to_string(i + 1);
    if (!std::isfinite(p.y[i])) bad_input(p.source, where, "the intensity is not a finite number");
    // Zero is allowed; the negated comparison also catches NaN.
    if (!p.sigma.empty() && !(p.sigma[i] >= 0.0 && std::isfinite(p.sigma[i]))) {
      bad_input(p.source, where, "the uncertainty is negative or not a finite number");
    }
  }
  if (!(p.counting_time >= 0.0) || !std::isfinite(p.counting_time)) {
    bad_input(p.source, "", "the counting time " + number_text(p.counting_time) + " is negative");
  }
  // Zero passes here, as it means that no wavelength was given; checked_wavelength refuses it.
  for (double w : {p.ka1, p.ka2}) {
    if (!(w >= 0.0) || !std::isfinite(w)) bad_input(p.source, "", "a wavelength below zero");
  }
  if (!(p.ka2_ratio >= 0.0 && p.ka2_ratio < 1.0)) {
    bad_input(p.source, "", "the Ka2/Ka1 ratio " + number_text(p.ka2_ratio) + " is not in [0, 1)");
  }
}

}  // namespace granul

namespace granul {

double checked_wavelength(double v, const std::string& file, const std::string& where) {
  if (!(v > 0.0) || !std::isfinite(v)) {
    bad_input(file, where, "the wavelength " + number_text(v) + " angstrom is not positive");
  }
  return v;
}

void apply_attenuation(MeasuredPattern& p, const std::vector<double>& factors) {
  if (factors.size() != p.y.size()) {
    bad_input(p.source, "",
              std::to_string(factors.size()) + " attenuation factors for " +
                  std::to_string(p.y.size()) + " points");
  }
  // Stays true for an empty pattern, so the early return also keeps max_element below from being
  // dereferenced on an empty range.
  bool all_one = true;
  for (double f : factors) {
    if (!(f > 0.0) || !std::isfinite(f)) {
      bad_input(p.source, "", "an attenuation factor " + number_text(f) + " is not positive");
    }
    all_one = all_one && f == 1.0;
  }
  if (all_one) return;
  p.sigma.resize(p.y.size());
  for (std::size_t i = 0; i < p.y.size(); ++i) {
    // The uncertainty needs the stored count, so it is computed before y is scaled: 400 counts
    // with factor 10 give 10 * 20 = 200 and then y = 4000. In the other order it would be 10 *
    // sqrt(4000), about 632. A negative count is taken as 0 to keep the root from being NaN.
    p.sigma[i] = factors[i] * std::sqrt(std::max(p.y[i], 0.0));
    p.y[i] *= factors[i];
  }
  p.notes.push_back("counts multiplied by their attenuation factors (up to " +
                    number_text(*std::max_element(factors.begin(), factors.end())) + ")");
}

}  // namespace granul
