// The fit made again under a few reasonable changes of its own choices (background order,
// fitted range, the instrument's widths), and the range of each headline figure over them: the
// part of its uncertainty that comes from the method, beside the fit's own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "fit/fit_analysis.h"
#include "fit/fit_run.h"

namespace granul {

// One headline figure of the analyses, named by its place in NAME.fit.json: for example
// "double_voigt.all.D_V", "double_voigt.pairs.111/222.rms_strain", "williamson_hall.gauss.size",
// "warren_averbach.111/222.effective_size", "lognormal.mean_diameter".
struct HeadlineFigure {
  std::string key;
  double value = 0;
};

// The figures the analyses give (a refused rule gives none).
std::vector<HeadlineFigure> headline_figures(const SizeStrain& a);

struct VariationOutcome {
  std::string name;  // what was changed, as a user reads it: "background order 2"
  bool converged = false;
  std::string reason;  // why it gave no fit, when it gave none
  std::size_t iterations = 0;
  double rwp = 0, reduced_chi2 = 0;
  std::vector<HeadlineFigure> figures;
};

struct SystematicRange {
  double min = 0, max = 0;
  std::string min_from, max_from;    // the variations that gave each end
  std::size_t over = 0;              // how many gave the figure
  std::vector<std::string> without;  // those that did not: no convergence, or the rule refused
};

// Per headline figure of the main fit, its range over the variations.
std::map<std::string, SystematicRange> systematic_ranges(
    const std::vector<HeadlineFigure>& main, const std::vector<VariationOutcome>& variations);

// Each variation re-fitted from the converged main fit's parameters, in turn. Throws
// Interrupted at a received signal (between two variations, or from inside one's iterations).
std::vector<VariationOutcome> fit_variations(const SpecimenFit& main);

}  // namespace granul
