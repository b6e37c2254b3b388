// The odd part of an asymmetric instrument line, (I(t) - I(-t)) / 2, convolved with the
// specimen Voigt numerically: the even part is a sum of pseudo-Voigts and goes into Voigts
// exactly (specimen_line.h); this small remainder, proportional to the asymmetry, is what is
// left.
#pragma once

#include <vector>

#include "instrument/profile_shape.h"

namespace granul {

struct RemainderValue {
  double value = 0, d_x = 0, d_cauchy = 0, d_gauss = 0;
};

class OddRemainder {
 public:
  // The remainder of `shape` (centred on 0) convolved with the Voigt of the breadths (degrees),
  // on a grid of an eighth of the narrower of the instrument's and the Voigt's FWHM (not finer
  // than a hundredth of the instrument's) over 10 instrument FWHM and 10 Voigt FWHM each
  // side, the odd part taken 10 Voigt FWHM further; beyond the grid, where the Voigt no longer
  // changes the slow odd tail, the tail itself.
  // Without `derivatives` only the values are made (a fit's trial step needs no more), and
  // at() gives the breadth derivatives as 0.
  OddRemainder(const SplitPseudoVoigt& shape, double cauchy, double gauss,
               bool derivatives = true);
  RemainderValue at(double x) const;  // x degrees from the line's centre

 private:
  double odd(double t) const { return 0.5 * (shape_(t) - shape_(-t)); }
  RemainderValue tail(double x) const;
  SplitPseudoVoigt shape_;
  double step_ = 0;
  long half_ = 0;  // the grid runs from -half_ to half_ steps
  double tail_height_ = 0, right_width2_ = 0, left_width2_ = 0;  // of the tail's Cauchy halves
  std::vector<double> value_, d_cauchy_, d_gauss_;
};

}  // namespace granul
