// A window's values as a pattern file holds them: counts with one counting time per block.
#pragma once

#include <string>
#include <vector>

#include "formats/measured_pattern.h"
#include "import/windows.h"

namespace granul {

struct CountBlock {
  std::vector<double> counts;
  double time = 1;                 // s per point, with two decimals
  std::vector<std::string> notes;  // scaling done, assumptions made
};

// Counts and time that keep the pattern's rates and, as far as one time per block allows,
// their variances: counts and a time as the file holds them; for intensities with
// uncertainties the time t = median of I / sigma^2 and counts I t (so (I/sigma)^2 where the
// uncertainties are Poisson); intensities alone as counts in 1 s. Below 1 s, which the analysis
// raises to 1 s, the counts stay as counted and 1 s is written; counts too wide for their field
// are scaled with the time, never cut.
CountBlock to_counts(const MeasuredPattern& p, const WindowValues& v);

// The file's one line on values without uncertainties (intensities taken as Poisson counts,
// counts without a time), or "" when its values need no such assumption.
std::string counting_note(const MeasuredPattern& p);

// Whether the counts hold a peak: the net counts of the middle half of the window, over a
// straight background through the end points, exceed PEAK_SIGMAS times their Poisson error.
bool holds_peak(const std::vector<double>& counts);

}  // namespace granul
