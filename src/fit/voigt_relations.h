// Voigt line relations in reciprocal units: breadths of a Cauchy-Gauss convolution, its Fourier
// coefficients, and the conversions between degrees 2-theta and s = 2 sin(theta) / lambda.
#pragma once

#include <optional>

namespace granul::fit {

// s = 2 sin(theta) / lambda (1/angstrom) at the peak position (degrees 2-theta, lambda angstrom).
double reciprocal_position(double two_theta_deg, double wavelength);
// A breadth in degrees 2-theta at the peak position as beta_s = beta[rad] cos(theta) / lambda.
double breadth_to_reciprocal(double breadth_deg, double two_theta_deg, double wavelength);
double breadth_to_degrees(double breadth_s, double two_theta_deg, double wavelength);

// exp(k^2) erfc(k) for k >= 0, accurate to a few units in the last place where erfc underflows.
double scaled_erfc(double k);

// Breadths below are integral breadths >= 0 in any one unit.

// Integral breadth of the Voigt of Cauchy and Gauss integral breadths (Langford 1978,
// J. Appl. Cryst. 11, 10): beta = beta_G exp(-k^2) / erfc(k), k = beta_C / (sqrt(pi) beta_G).
double voigt_integral_breadth(double beta_c, double beta_g);

// d beta / d beta_C and d beta / d (beta_G^2): the derivative against the Gauss breadth squared
// stays finite as beta_G -> 0 (pi / (2 beta_C)), which the uncertainty of a fitted beta_G^2 needs.
// Undefined (NaN) when both breadths are zero.
struct VoigtBreadthGradient {
  double d_cauchy = 0;
  double d_gauss_squared = 0;
};
VoigtBreadthGradient voigt_integral_breadth_gradient(double beta_c, double beta_g);

// FWHM of the Voigt by Olivero & Longbothum (1977, J. Quant. Spectrosc. Radiat. Transfer 17,
// 233): f_V = 0.5346 f_C + sqrt(0.2166 f_C^2 + f_G^2), with the component FWHMs f_C = 2 beta_C / pi
// and f_G = 2 sqrt(ln 2 / pi) beta_G. Its error is at most 0.024 % (largest near beta_C / beta_G =
// 0.43, exact for a Gauss, 3e-6 for a Cauchy), a little above the 0.02 % usually quoted.
double voigt_fwhm(double beta_c, double beta_g);

// The Cauchy and Gauss integral breadths of the Voigt with the integral breadth and FWHM given
// (the inverse of the two relations above); none when FWHM / beta lies outside the Voigt range
// 2/pi (Cauchy) .. 2 sqrt(ln 2 / pi) (Gauss).
struct VoigtParts {
  double beta_c = 0;
  double beta_g = 0;
};
std::optional<VoigtParts> voigt_parts(double integral_breadth, double fwhm);

// Normalised cosine Fourier coefficient at column length L (angstrom; breadths in 1/angstrom):
// A(L) = exp(-2 L beta_C - pi L^2 beta_G^2).
double voigt_fourier_coefficient(double beta_c, double beta_g, double column_length);

}  // namespace granul::fit
