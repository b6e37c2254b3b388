// The figures of a run that the spread gives an uncertainty: per reflection the unfolded
// breadths and the breadth ratio of the pair, per integral-breadth case <D> and epsilon, per
// Warren-Averbach subset the effective size and the strains. All come from the run's results
// record, never from its report.
#pragma once

#include <string>
#include <vector>

#include "records/run_results.h"
#include "results/resolution.h"

namespace granul {

enum class FigureKind {
  BREADTH,  // degrees two-theta
  RATIO,    // broadened over reference
  SIZE,     // angstrom
  STRAIN,
};

struct Figure {
  std::string key;   // the same figure of another run has the same key
  std::string name;  // as the table shows it
  FigureKind kind = FigureKind::SIZE;
  double value = 0;
  std::string reflection;  // the label of a reflection's figure, else empty
  // Where the run's results files hold it: "reflection", "case" or "subset", the item's id
  // there ("1 0 0", "3") and the quantity's name ("fwhm"); the indices "1 0 0" of a reflection
  // whose label holds them, else empty.
  std::string group, id, quantity, hkl;
};

// The figures in the order of the table: reflections, cases, subsets.
std::vector<Figure> figures_of(const RunResults& results);

}  // namespace granul
