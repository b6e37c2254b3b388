// Size and strain from the specimen Voigts of a set of reflections: the double-Voigt analysis
// and the Warren-Averbach analysis of their analytic Fourier coefficients.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit/weighted_line.h"

namespace granul::fit {

// One reflection's specimen Voigt, all in reciprocal units: position s = 2 sin(theta) / lambda
// and the Cauchy and Gauss integral breadths (1/angstrom).
struct ReflectionBreadths {
  double s = 0;
  Figure cauchy;
  Figure gauss;
};

// The double-Voigt analysis (Balzar & Ledbetter 1993, J. Appl. Cryst. 26, 97; Balzar 1999, in
// Defect and Microstructure Analysis by Diffraction, IUCr/OUP, 94-126): weighted lines
//   beta_C = beta_SC + beta_DC s^2   and   beta_G^2 = beta_SG^2 + beta_DG^2 s^2.
// A figure that the lines do not define (a negative intercept or slope) is absent, and `flags`
// says which and why.
struct DoubleVoigt {
  WeightedLine cauchy_line;            // beta_C against s^2
  WeightedLine gauss_line;             // beta_G^2 against s^2
  Figure size_cauchy;                  // beta_SC, 1/angstrom
  Figure strain_cauchy;                // beta_DC, angstrom
  Figure size_gauss_squared;           // beta_SG^2, 1/angstrom^2
  Figure strain_gauss_squared;         // beta_DG^2, dimensionless
  std::optional<Figure> size_gauss;    // beta_SG
  std::optional<Figure> strain_gauss;  // beta_DG
  std::optional<Figure> area_size;     // D_A = 1 / (2 beta_SC), angstrom
  std::optional<Figure> volume_size;   // D_V = 1 / beta_S, beta_S the Voigt breadth of the size
  double area_volume_covariance = 0;   // of D_A and D_V (both hold beta_SC), angstrom^2
  std::vector<std::string> flags;
};

// Refused with fewer than two reflections, a breadth below zero or an su not positive.
Refusable<DoubleVoigt> double_voigt(const std::vector<ReflectionBreadths>& reflections);

// The mean-square strain over columns of length L (angstrom),
// <eps^2(L)> = beta_DG^2 / (2 pi) + beta_DC / (pi^2 L), and its root.
struct StrainAtLength {
  double length = 0;
  Figure mean_square;
  Figure rms;
};
// None when a strain slope is below zero (the analysis's flags say so) or L is not positive.
std::optional<StrainAtLength> strain_at_length(const DoubleVoigt& analysis, double length);
// At L = D_A / 2, with the uncertainty of D_A and its covariance with beta_DC carried through;
// none without D_A.
std::optional<StrainAtLength> strain_at_half_area_size(const DoubleVoigt& analysis);

// Warren-Averbach on the orders of one reflection family from their analytic Fourier
// coefficients A(L) = exp(-2 L beta_C - pi L^2 beta_G^2): at each L the weighted line of ln A
// against s^2 has the intercept ln A_S(L) and the slope -2 pi^2 L^2 <eps^2(L)>.
struct WarrenAverbachPoint {
  double length = 0;                 // angstrom
  Figure size_coefficient;           // A_S(L)
  Figure mean_square_strain;         // <eps^2(L)>
  std::optional<Figure> rms_strain;  // none when <eps^2(L)> < 0 (flagged)
};
struct WarrenAverbach {
  std::vector<WarrenAverbachPoint> points;
  // From the initial slope of A_S(L), -1 / D_eff; each order's A(L) starts with slope
  // -2 beta_C, so this is the intercept of the weighted line of 2 beta_C against s^2.
  std::optional<Figure> effective_size;  // angstrom
  std::vector<std::string> flags;
};
// Refused with fewer than two orders, a breadth below zero, an su not positive, or a column
// length that is not positive.
Refusable<WarrenAverbach> warren_averbach(const std::vector<ReflectionBreadths>& orders,
                                          const std::vector<double>& lengths);

}  // namespace granul::fit
