// Williamson-Hall analysis of integral breadths in reciprocal units under the three profile
// rules the classic survey names: Cauchy, Gauss and Cauchy-Gauss.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/weighted_line.h"

namespace granul::fit {

// One reflection: position s = 2 sin(theta) / lambda and integral breadth, both in 1/angstrom.
struct BreadthAtPosition {
  double s = 0;
  Figure breadth;
};

enum class WilliamsonHallRule {
  cauchy,        // beta = 1/D + 2 e s, breadths add
  gauss,         // beta^2 = 1/D^2 + (2 e s)^2, squares add
  cauchy_gauss,  // beta = 1/D + lambda e s^2, the classic survey's rule (below)
};

// The classic survey's Cauchy-Gauss case fits beta against (sin(theta)/lambda)^2 and takes
// epsilon = slope / (4 lambda), i.e. beta cos(theta) = lambda/D + 4 e sin^2(theta) in 2-theta
// radians; in s = 2 sin(theta) / lambda that is beta = 1/D + lambda e s^2.
struct WilliamsonHall {
  WilliamsonHallRule rule = WilliamsonHallRule::cauchy;
  WeightedLine line;             // y against x of the rule
  std::optional<Figure> size;    // D, angstrom; none when the intercept is not positive
  std::optional<Figure> strain;  // e; none when the slope is below zero (Gauss: not positive)
  std::vector<std::string> flags;
};

// Refused with fewer than three reflections, a breadth not positive or an su not positive.
// The wavelength (angstrom) is used by the Cauchy-Gauss rule only.
Refusable<WilliamsonHall> williamson_hall(WilliamsonHallRule rule,
                                          const std::vector<BreadthAtPosition>& reflections,
                                          double wavelength);

}  // namespace granul::fit
