// One reflection of a broadened specimen: the instrument's line at its angle (the model's
// pseudo-Voigt, as a K-alpha doublet or K-alpha1 alone) convolved with a specimen Voigt of
// free Cauchy and Gauss integral breadths, with its derivatives for the fit.
#pragma once

#include <array>
#include <vector>

#include "fit/odd_remainder.h"
#include "fit/voigt.h"
#include "instrument/profile_shape.h"

namespace granul {

struct InstrumentProfile {
  WidthLaw law;
  Radiation radiation;  // ratio 0: K-alpha1 alone
};

// A reflection's parameters: K-alpha1 position (degrees 2-theta), K-alpha1 area (the K-alpha2
// line holds `ratio` times it), and the specimen's integral breadths in degrees 2-theta at the
// K-alpha1 line. The K-alpha2 line has the same breadths in s, so lambda2 cos(theta1) /
// (lambda1 cos(theta2)) times these in 2-theta; its instrument widths are K-alpha1's, as in the
// instrument's own model.
struct SpecimenLine {
  double position = 0, area = 0, cauchy = 0, gauss = 0;
};

struct LineGradient {
  double value = 0, d_position = 0, d_area = 0, d_cauchy = 0, d_gauss = 0;
};

// The line: the even part of the split pseudo-Voigt is the mean of the pseudo-Voigts of its
// left and right widths, each a Cauchy part plus a Gauss part, and each of those convolved with
// the specimen Voigt is a Voigt again (Cauchy breadths add, Gauss breadths add in quadrature):
// exact, and no tail is cut. The odd part, which only an asymmetric line has, is convolved
// numerically (odd_remainder.h).
class SpecimenLineProfile {
 public:
  // Without `derivatives` the line gives value() alone (gradient() then has no breadth
  // derivatives of the odd part): a fit's trial step needs no more.
  SpecimenLineProfile(const InstrumentProfile& instrument, const SpecimenLine& line,
                      bool derivatives = true);
  double value(double two_theta) const;
  LineGradient gradient(double two_theta) const;
  double instrument_fwhm() const { return instrument_fwhm_; }

 private:
  // One Voigt: its centre, its share of the K-alpha1 area, its breadths, and how its centre
  // and breadths follow the line's position and the specimen's breadths.
  struct Part {
    double centre = 0, share = 0, cauchy = 0, gauss = 0;
    double scale = 1;        // d centre / d position and d breadth / d specimen breadth
    double gauss_slope = 0;  // d gauss / d specimen gauss
  };
  struct Odd {
    double centre = 0, weight = 0, scale = 1;
    OddRemainder remainder;
  };
  // The Voigts of one of the doublet's lines: parts_[begin, end), and beyond `reach` from its
  // centre the series of their far tails together (voigt.h).
  struct Centre {
    double centre = 0, scale = 1, reach = 0;
    std::size_t begin = 0, end = 0;
    VoigtTail tail;
  };
  void add_even_parts(const SplitPseudoVoigt& shape, double centre, double weight, double scale,
                      const SpecimenLine& line);
  std::array<Part, 8> parts_{};
  std::size_t count_ = 0;
  std::array<Centre, 2> centres_{};
  std::size_t centre_count_ = 0;
  std::vector<Odd> odd_;
  double area_ = 0, instrument_fwhm_ = 0;
};

}  // namespace granul
