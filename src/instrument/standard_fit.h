// The instrument fit: every used reflection of the standard as a K-alpha doublet of the split
// pseudo-Voigt on a straight background, its widths following one law in 2-theta, fitted
// jointly with counting-statistics weights.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "instrument/profile_shape.h"
#include "instrument/standard_windows.h"

namespace granul {

// A fit that cannot give a model: the message names the reflection or parameter and why.
class FitRefusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One reflection's line: K-alpha1 at `position`, area `area` (the K-alpha2 line holds `ratio`
// times it), on the background b0 + b1 (2-theta - centre).
struct LineFit {
  double position = 0, area = 0, b0 = 0, b1 = 0, centre = 0;
  LineWidths widths;
};

// A reflection fitted alone, with widths of its own: the starting values of the joint fit and
// the measure of how far each reflection strays from the law.
struct OwnFit {
  LineFit line;
  double sigma_area = 0;
  std::string failed;  // empty when it converged
};

OwnFit fit_own(const StandardWindow& w, const Radiation& r);

struct ReflectionFit {
  Hkl hkl;
  double bragg1 = 0;  // degrees, from the cell
  LineFit line;       // from the joint fit: widths of the law at its position
  LineWidths own;     // widths fitted to it alone
  double sigma_position = 0, sigma_area = 0;
  double lo = 0, hi = 0;  // degrees, its window
  std::size_t points = 0;
  double rwp = 0;           // sqrt(sum w (y - model)^2 / sum w y^2) over its window
  double reduced_chi2 = 0;  // sum w (y - model)^2 / (points - 4)
};

struct InstrumentFit {
  WidthLaw law, sigma;  // the law and the standard uncertainties of its parameters
  std::vector<ReflectionFit> reflections;
  std::size_t iterations = 0, points = 0, parameters = 0;
  double chi2 = 0, reduced_chi2 = 0;
};

// The joint fit over the windows (each with its own fit), at least three; throws FitRefusal
// when it does not converge.
InstrumentFit fit_instrument(const std::vector<StandardWindow>& windows,
                             const std::vector<OwnFit>& own, const Radiation& r,
                             const WidthLaw& start);

// The law's starting values from the reflections' own widths.
WidthLaw law_from_own(const std::vector<OwnFit>& own);

// Refuses (FitRefusal) a law that gives a negative Gaussian FWHM^2 or Lorentzian FWHM, or an
// asymmetry that folds a half of the line (|asym| >= 1), somewhere in [lo, hi] degrees 2-theta.
void check_law(const WidthLaw& law, double lo, double hi);

// The model's value at each 2-theta: the doublet on its background.
std::vector<double> line_values(const LineFit& line, const Radiation& r,
                                const std::vector<double>& two_theta);

}  // namespace granul
