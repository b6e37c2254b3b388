// The reflections an import cuts windows around: Miller indices and their 2-theta, from a cell
// and a list of indices (or every reflection up to a 2-theta), or from positions given by hand.
#pragma once

#include <string>
#include <vector>

namespace granul {

class SpaceGroup;

struct Hkl {
  int h = 0, k = 0, l = 0;
  bool operator==(const Hkl&) const = default;
};

struct Cell {
  double a = 0, b = 0, c = 0;                // angstrom
  double alpha = 90, beta = 90, gamma = 90;  // degrees
};

struct Reflection {
  Hkl hkl;
  double two_theta = 0;  // degrees, of the K-alpha1 line
};

// The cell from one value (cubic a) or six (a, b, c, alpha, beta, gamma); throws
// std::invalid_argument with the reason when the values make no cell.
Cell make_cell(const std::vector<double>& values);

// Interplanar spacing d of the reflection, angstrom.
double d_spacing(const Cell& cell, const Hkl& hkl);

// "111,200,220" (one digit per index, a '-' before a digit makes it negative) or
// "1 1 1,2 0 0" (indices separated by blanks); throws std::invalid_argument naming the item.
std::vector<Hkl> parse_hkl_list(const std::string& list);
Hkl parse_hkl(const std::string& item);

// The indices as a user writes them: "111", or "1 1 10" when an index has more than one digit
// or a sign.
std::string hkl_text(const Hkl& hkl);

// 2-theta of the reflection for the wavelength, degrees; negative when it cannot be reached.
double bragg_two_theta(const Cell& cell, const Hkl& hkl, double wavelength);

// Every reflection with 2-theta up to `max_two_theta`, one per distinct d, in order of 2-theta;
// with a space group, only those it does not leave out as systematically absent. Of indices
// sharing a d the one with the fewest negative indices and then the largest h, k, l stands for
// them all.
std::vector<Reflection> reflections_up_to(const Cell& cell, double wavelength, double max_two_theta,
                                          const SpaceGroup* group = nullptr);

// "37.44:111,43.51:200" (2-theta and the label, as in parse_hkl); throws std::invalid_argument.
std::vector<Reflection> parse_peaks(const std::string& list);

}  // namespace granul
