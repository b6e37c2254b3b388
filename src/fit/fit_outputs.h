// What granul fit writes: NAME.fit.json (its schema committed with the program), NAME.fit.csv
// (one row per reflection), the report NAME.fit.txt and the summary on the console.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "fit/fit_analysis.h"
#include "fit/fit_run.h"
#include "fit/fit_variations.h"

namespace granul {

struct FitResults {
  SpecimenFit run;
  std::vector<AnalysedReflection> reflections;
  SizeStrain analysis;
  std::vector<VariationOutcome> variations;           // none with --no-variations
  std::map<std::string, SystematicRange> systematic;  // by HeadlineFigure::key
  // The range of a headline figure over the variations, or none.
  const SystematicRange* range_of(const std::string& key) const {
    const auto it = systematic.find(key);
    return it == systematic.end() ? nullptr : &it->second;
  }
};

std::string fit_json(const FitResults& r);
std::string fit_csv(const FitResults& r);
std::string fit_report(const FitResults& r);
// The headline figures with their su, the warnings; the caller adds the files written.
void print_fit_summary(const FitResults& r, std::ostream& out);

// The schema NAME.fit.json follows, as committed with the program.
const char* fit_results_schema_text();

}  // namespace granul
