// Linear least squares with equal weights, for the small fits the tools make (the parabola
// through a line's top, the laws of a standard's widths, the trends of a fit's variations).
#pragma once

#include <vector>

namespace granul {

// The coefficients c of the linear least-squares fit y ~ sum_j c_j rows[i][j], equal weights;
// empty when the rows do not determine them.
std::vector<double> fit_linear(const std::vector<std::vector<double>>& rows,
                               const std::vector<double>& y);

}  // namespace granul
