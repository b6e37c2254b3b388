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

// The windows written, counted for the warning said once after them.
struct WindowSpans {
  int written = 0;
  int narrow = 0;          // windows that span fewer than FEWEST_FWHMS
  double widest_fwhm = 0;  // degrees 2-theta, the widest broadened line measured
  int narrow_cramped = 0;  // of them, in a measured range narrower than FEWEST_FWHMS of its line

  // Counts a written window of `width` degrees in a measured range of `room` degrees around its
  // line (0: as wide as needed); true when it spans too few.
  bool add(double width, const LineWidth& broadened, double room = 0);
  // The --window that spans FEWEST_FWHMS of the widest line, rounded up to a tenth of a degree.
  double tail_keeping_window() const;
};

// When some windows span fewer than FEWEST_FWHMS: what the cut tails do to the breadths and
// sizes, the --window that keeps them, and where the measured range allows no wider window.
// Empty when none does.
std::vector<std::string> narrow_windows_warning(const WindowSpans& spans);

}  // namespace granul
