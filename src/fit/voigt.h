// The Faddeeva function w(z) = exp(-z^2) erfc(-i z) in the upper half plane, and the unit-area
// Voigt profile of given Cauchy and Gauss integral breadths, with its derivatives, built on it.
#pragma once

#include <array>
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

// Far from its maximum, Voigts of one centre summed as a series in 1/x^2: the Faddeeva
// function's asymptotic expansion, which for the Voigt of Cauchy HWHM g = beta_C / pi and Gauss
// variance v = beta_G^2 / (2 pi) reads sum over j >= 1 of b_j / x^(2j) with
// b_j = (g / pi) sum over n + m = j - 1 of (-g^2)^n (v / 2)^m / m! (2j - 1)! / (2n + 1)!
// (the Cauchy profile's expansion, each power's even derivatives weighted by the Gauss
// profile's moments). Eight terms beyond reach() of every Voigt summed are within 1e-11 of the
// Voigt itself, and of its derivatives (the tests hold it to the Faddeeva function).
class VoigtTail {
 public:
  static constexpr int TERMS = 8;
  // The series converges within 2 Cauchy breadths of a Cauchy-like Voigt, and within 6 Gauss
  // breadths of a Gauss-like one.
  static double reach(double cauchy, double gauss) { return 3 * cauchy + 6 * gauss; }
  // Adds `weight` times the Voigt of the breadths, whose breadths move by `cauchy_slope` and
  // `gauss_slope` for a unit of the parameters that d_cauchy and d_gauss are taken against.
  void add(double weight, double cauchy, double gauss, double cauchy_slope, double gauss_slope);
  VoigtValue at(double x) const;  // x beyond the reach of every Voigt added
  double value(double x) const;   // at(x).value alone

 private:
  std::array<double, TERMS> b_{}, d_cauchy_{}, d_gauss_{};
};

// The FWHM of that Voigt (Olivero and Longbothum, JQSRT 17, 1977, 233: within 0.02 %).
double voigt_fwhm(double cauchy, double gauss);

}  // namespace granul
