// The resolution check of every tool run: a reflection whose broadened line is barely broader
// than the reference's cannot give a size or strain worth printing, whatever the report says.
#pragma once

#include "records/run_results.h"

namespace granul {

constexpr double RESOLVED_RATIO = 1.2;  // broadened breadth over reference's, at least

// The integral breadths of the pair taken as area over highest point, broadened over reference.
// A reference whose doublet is resolved keeps this ratio a measure of the broadening, where the
// breadth over the height at the centroid (which lies between the two lines) does not. NaN for
// a profile with no positive peak.
double breadth_ratio(const PairMeasures& p);

// A warning for each reflection whose breadth ratio is below RESOLVED_RATIO (or has none).
void check_resolution(RunResults& results);

}  // namespace granul
