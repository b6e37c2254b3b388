// The reference and broadened rows of a report's breadth tables: where each profile's centroid
// lies and how broad it is, the figures the results record keeps only for the unfolded profile.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace granul {

// One row, degrees two-theta; NaN where the report printed a field of asterisks.
struct ProfileRow {
  double two_theta = 0, area = 0, integral_breadth = 0, fwhm = 0, second_moment = 0;
};

struct PairBreadths {
  std::optional<ProfileRow> reference, broadened;
};

// The rows by reflection label (twelve columns, as printed). A row whose numbers cannot be read
// throws InputError naming `source` and the line.
std::map<std::string, PairBreadths> pair_breadths(const std::vector<std::string>& report,
                                                  const std::string& source);

}  // namespace granul
