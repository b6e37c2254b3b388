// One reflection of a broadened specimen: the instrument's line at its angle (the model's
// pseudo-Voigt, as a K-alpha doublet or K-alpha1 alone) convolved with a specimen Voigt of
// free Cauchy and Gauss integral breadths, with its derivatives for the fit.
#pragma once

#include <array>
#include <stdexcept>
#include <vector>

#include "instrument/profile_shape.h"

namespace granul {

struct InstrumentProfile {
  WidthLaw law;
  Radiation radiation;  // ratio 0: K-alpha1 alone
};

// A reflection's parameters: K-alpha1 position (degrees 2-theta), K-alpha1 area (the K-alpha2
// line holds `ratio` times it), and the specimen's integral breadths in degrees 2-theta at the
// K-alpha1 line.
struct SpecimenLine {
  double position = 0, area = 0, cauchy = 0, gauss = 0;
};

struct LineGradient {
  double value = 0, d_position = 0, d_area = 0, d_cauchy = 0, d_gauss = 0;
};

// An instrument profile this model cannot convolve exactly (an asymmetric one).
class LineModelRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The line, exactly: the symmetric pseudo-Voigt is a Cauchy part plus a Gauss part, and each
// convolved with the specimen Voigt is a Voigt again (Cauchy breadths add, Gauss breadths add
// in quadrature), so the whole line is four Voigts and no tail is cut.
class SpecimenLineProfile {
 public:
  // Throws LineModelRefusal when the instrument's line is asymmetric at the position.
  SpecimenLineProfile(const InstrumentProfile& instrument, const SpecimenLine& line);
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
  std::array<Part, 4> parts_{};
  std::size_t count_ = 0;
  double area_ = 0, instrument_fwhm_ = 0;
};

}  // namespace granul
