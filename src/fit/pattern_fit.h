// The whole-pattern fit: every line of a range as a specimen line on one Chebyshev background,
// fitted jointly on the measured points (gaps left out) with counting-statistics weights.
#pragma once

#include <string>
#include <vector>

#include "fit/specimen_line.h"
#include "formats/measured_pattern.h"

namespace granul {

struct PatternFitSetup {
  double lo = 0, hi = 0;             // degrees 2-theta, the fitted range
  std::vector<double> positions;     // K-alpha1 positions of the reflections, starting values
  std::size_t background_terms = 4;  // Chebyshev terms T_0 .. T_(n-1) on [lo, hi] -> [-1, 1]
  std::size_t max_iterations = 200;
  // A warm start (from an earlier fit of nearly the same setup): one line per position and the
  // Chebyshev coefficients on [lo, hi], background_terms of them. Empty: from the pattern.
  std::vector<SpecimenLine> start_lines;
  std::vector<double> start_background;
};

struct FittedLine {
  SpecimenLine line, su;  // parameters and their standard uncertainties
  double instrument_fwhm = 0, specimen_fwhm = 0, specimen_fwhm_su = 0;  // degrees 2-theta
  std::string unresolved;  // why the specimen breadth cannot be trusted; empty when it can
};

struct PatternFit {
  std::vector<FittedLine> lines;
  std::vector<double> background, background_su;        // Chebyshev coefficients
  std::vector<double> two_theta, measured, calculated;  // the fitted points
  bool converged = false;
  std::string reason;  // why not, when not
  std::size_t iterations = 0, parameters = 0;
  double rwp = 0, chi2 = 0, reduced_chi2 = 0;
};

// Throws std::invalid_argument for a setup without points or lines in the range. A fit that
// does not converge comes back with `converged` false and the reason; the caller refuses it.
PatternFit fit_pattern(const MeasuredPattern& pattern, const InstrumentProfile& instrument,
                       const PatternFitSetup& setup);

}  // namespace granul
