// Windows around the reflections, cut identically from the reference and the broadened
// pattern onto one uniform 2-theta grid whose angles a pattern file can hold.
#pragma once

#include <string>
#include <vector>

#include "formats/measured_pattern.h"
#include "import/reflections.h"

namespace granul {

struct WindowPlan {
  Reflection reflection;
  double lo = 0, hi = 0;  // degrees 2-theta, the window asked for
};

// One pattern's values on a window's grid.
struct WindowValues {
  std::vector<double> y, sigma;  // sigma empty when the pattern has none
  std::size_t interpolated = 0;  // grid points not on a measured point
};

struct Window {
  WindowPlan plan;
  double start = 0, step = 0;  // degrees; both written with four decimals
  int points = 0;
  WindowValues reference, broadened;
  std::vector<std::string> problems;  // why the window would be skipped
  std::vector<std::string> notes;     // what was done to it
  double room = 0;  // degrees 2-theta, the measured range of both patterns around the centre
  double two_theta(int i) const { return start + step * i; }
};

struct WindowOptions {
  bool keep = false;  // keep overlapping, clipped and peakless windows, with their warnings
};

// The planned windows with their problems: overlaps with a neighbour and windows running past
// the measured range of either pattern (clipped to it when kept); then each is cut.
std::vector<Window> cut_windows(const std::vector<WindowPlan>& plans, const MeasuredPattern& ref,
                                const MeasuredPattern& bro, const WindowOptions& options);

}  // namespace granul
