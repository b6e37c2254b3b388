// The full width at half maximum of a measured line near its Bragg angle, as the windows and
// the import's summary need it: measured on the pattern itself (a K-alpha doublet, a line with
// neighbours), or refused with the reason.
#pragma once

#include <string>
#include <vector>

#include "formats/measured_pattern.h"

namespace granul {

struct LineWidth {
  double fwhm = 0;      // degrees 2-theta; 0 when refused
  double top = 0;       // degrees 2-theta of the highest point
  std::string refusal;  // why no width was measured, "" when measured
};

// The FWHM of the line whose top lies within PEAK_REACH of `centre`: the top must be a local
// maximum; the background is the straight line through the lowest smoothed values on either
// side, within a reach that grows with the width found; the half-maximum crossings are
// interpolated linearly, walking out from the top. Refused when no measured run holds the
// centre, the intensity still rises beyond the reach of the top, no line stands out of the
// point-to-point scatter, or a neighbour leaves the line unresolved.
LineWidth line_width(const MeasuredPattern& p, double centre);

constexpr double FEWEST_FWHMS = 5.0;  // a window spanning fewer cuts the line's tails

// The summary's line on a window of `width` degrees: how many broadened FWHMs it spans, a
// warning below FEWEST_FWHMS.
std::string span_line(double width, const LineWidth& broadened);
bool spans_too_few(double width, const LineWidth& broadened);

// Said once, after the windows, when `narrow` of the `written` windows span fewer than
// FEWEST_FWHMS: what the cut tails do to the breadths and sizes. Empty when none does.
std::vector<std::string> narrow_windows_warning(int narrow, int written);

}  // namespace granul
