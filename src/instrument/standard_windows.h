// The reflections of a line-profile standard that the instrument fit uses: each one's window of
// measured points around its K-alpha doublet, or the reason it is left out.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "formats/measured_pattern.h"
#include "import/reflections.h"
#include "import/space_group.h"
#include "instrument/profile_shape.h"

namespace granul {

// The measured points of one reflection, with their least-squares weights.
struct StandardWindow {
  Hkl hkl;
  double bragg1 = 0, bragg2 = 0;     // degrees 2-theta of K-alpha1 and K-alpha2 from the cell
  std::vector<double> two_theta, y;  // the measured points of the window
  std::vector<double> weight;        // 1 / sigma^2
  std::string left_out;              // empty when used: else why it is not
};

struct StandardSelection {
  Cell cell;
  std::vector<Hkl> hkl;      // the reflections asked for; empty: every one up to `max_two_theta`
  double max_two_theta = 0;  // degrees; 0: the end of the scan
  double window = 2.0;       // degrees 2-theta beyond the doublet, half on each side
  std::optional<SpaceGroup> group;  // its absent reflections are neither fitted nor neighbours
};

// The reflections asked for, in order of 2-theta, each with its window or the reason it is left
// out: systematically absent in the space group, outside the scan (its window runs past the
// measured range by more than a quarter of the window), overlapped (another reflection of the cell
// has a line inside its window), or too weak (its net counts are not clearly above the noise).
std::vector<StandardWindow> standard_windows(const MeasuredPattern& standard, const Radiation& r,
                                             const StandardSelection& s);

// The least-squares weights of the pattern: 1 / sigma^2 where it has uncertainties, else
// counting statistics 1 / max(y, 1).
std::vector<double> pattern_weights(const MeasuredPattern& p);

}  // namespace granul
