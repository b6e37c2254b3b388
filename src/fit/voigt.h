// The Faddeeva function w(z) = exp(-z^2) erfc(-i z) in the upper half plane, and the unit-area
// Voigt profile of given Cauchy and Gauss integral breadths, with its derivatives, built on it.
#pragma once

#include <complex>

namespace granul {

// w(z) for Im z >= 0: Weideman's rational series (SIAM J. Numer. Anal. 31, 1994, 1497) with
// N = 32 terms near the origin, the Laplace continued fraction far from it; relative accuracy
// a few 1e-13 in both (the tests hold it to erfc and Dawson's integral on the axes).
std::complex<double> faddeeva(std::complex<double> z);

// dw/dz = -2 z w + 2 i / sqrt(pi), from w's differential equation.
std::complex<double> faddeeva_derivative(std::complex<double> z, std::complex<double> w);

struct VoigtValue {
  double value = 0;     // per degree
  double d_x = 0;       // d value / d x
  double d_cauchy = 0;  // d value / d beta_C
  double d_gauss = 0;   // d value / d beta_G
};

// The Voigt of unit area at x from its maximum: the convolution of a Cauchy profile of integral
// breadth `cauchy` and a Gauss profile of integral breadth `gauss` (same unit as x; a Gauss
// breadth that vanishes against the Cauchy one gives the Cauchy profile).
VoigtValue voigt(double x, double cauchy, double gauss);

// The FWHM of that Voigt (Olivero and Longbothum, JQSRT 17, 1977, 233: within 0.02 %).
double voigt_fwhm(double cauchy, double gauss);

}  // namespace granul
