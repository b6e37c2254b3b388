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

// The summary's lines on a window of `width` degrees: how many broadened FWHMs it spans, with a
// warning below FEWEST_FWHMS that says what the cut tails do to the breadths and sizes.
std::vector<std::string> span_lines(double width, const LineWidth& broadened);

}  // namespace granul
