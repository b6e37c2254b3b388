// The instrument's line made from its model on any grid of 2-theta.
#pragma once

#include <vector>

#include "instrument/profile_shape.h"

namespace granul {

struct ModelledLine {
  double position = 0;         // degrees 2-theta of its K-alpha1 line
  std::vector<double> values;  // on the grid, the highest 1
};

// The doublet of the law on the grid, placed so that its centroid as measure_line takes it
// (net of the line through the grid's ends) lies at `centroid`.
ModelledLine modelled_line(const WidthLaw& law, const Radiation& r,
                           const std::vector<double>& two_theta, double centroid);

}  // namespace granul
