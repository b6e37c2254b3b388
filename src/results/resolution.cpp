// The breadth ratio of each pair and the warning for a reflection it cannot resolve.
#include "results/resolution.h"

#include <cstdio>
#include <limits>

namespace granul {

// Takes each profile's breadth as area over peak, divides broadened by reference, and adds a
// warning to the results for each reflection whose quotient is below the limit or undefined.
double breadth_ratio(const PairMeasures& p) {
  const double ref = static_cast<double>(p.AREAR) / static_cast<double>(p.PEAKR);
  const double bro = static_cast<double>(p.AREAB) / static_cast<double>(p.PEAKB);
  // The comparisons are negated so that a NaN peak or area also ends here; a plain `<= 0` would
  // let it through.
  if (!(p.PEAKR > 0.0f) || !(p.PEAKB > 0.0f) || !(ref > 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();  // a profile with no positive peak
  }
  return bro / ref;
}

void check_resolution(RunResults& results) {
  for (const ReflectionResult& r : results.reflections) {
    const double ratio = breadth_ratio(r.pair);
    // A NaN compares false here, so a reflection without a ratio goes on to get a warning too.
    if (ratio >= RESOLVED_RATIO) continue;
    char text[160];
    if (ratio == ratio) {
      std::snprintf(text, sizeof text,
                    "the broadened integral breadth is only %.2f times the reference's (less "
                    "than %.1f): the specimen is barely broader than the instrument",
                    ratio, RESOLVED_RATIO);
    } else {
      std::snprintf(text, sizeof text,
                    "the pair has no positive peak: its breadth ratio cannot be checked");
    }
    results.warnings.push_back(
        {{WarningScope::REFLECTION, r.IREF}, "unresolved_broadening", text, 0});
  }
}

}  // namespace granul
