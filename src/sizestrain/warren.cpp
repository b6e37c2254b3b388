// WARREN and DRIVER: for each column length, a straight line through the subset's coefficients
// against (1/d)**2; its intercept is the size coefficient and its slope gives the strain.
#include "sizestrain/warren.h"

#include <cmath>

#include "plot/clients.h"
#include "sizestrain/effective_size.h"

namespace granul {

namespace {

constexpr float TWO_PI_SQUARED = 19.739208f;
constexpr float SMALLEST_DIVISOR = 1.0E-6f;  // magnitude below which a divisor is raised to it
constexpr float SMALLEST_SQUARE = 1.0E-12f;  // smallest mean square strain

// A divisor kept away from zero with its sign (a zero counts as positive).
float floored(float v) {
  if (std::fabs(v) >= SMALLEST_DIVISOR) return v;
  return v < 0.0f ? -SMALLEST_DIVISOR : SMALLEST_DIVISOR;
}

// Coefficient k of reflection i; past the 120 the table holds it counts as 0, like those
// beyond the kept count.
float coefficient(const WarrenContext& cx, int k, int i) {
  return k <= MAXCOF ? cx.FOUR.FCTAB(k, i) : 0.0f;
}

// The coefficient of reflection i at column length L, between harmonics K - 1 and K.
float coefficient_at(const WarrenContext& cx, float L, int i) {
  const float T = L * cx.SZDATA.SSPAN(i);
  const float whole = std::trunc(T);
  const float F = T - whole;
  if (whole >= static_cast<float>(MAXCOF)) return 0.0f;  // both harmonics past the table
  const int K = static_cast<int>(whole) + 1;
  return coefficient(cx, K, i) + (coefficient(cx, K + 1, i) - coefficient(cx, K, i)) * F;
}

// A strain whose arithmetic overflowed is said so and taken at the floor.
void keep_finite_strain(const WarrenContext& cx, int n) {
  float& EPSL = cx.EMERG.EPSL(n);
  if (std::isfinite(EPSL)) return;
  warn(cx.out, "strain_not_finite",
       "1X 'WARNING - THE STRAIN OF SUBSET ' I2 ' AT L = ' F7.1 ' ANGSTROMS IS NOT A FINITE ' "
       "'NUMBER: IT IS TAKEN AS 0.1000E-05.'",
       {cx.EMERG.ISET, static_cast<float>(n - 1) * COLUMN_STEP});
  cx.results.warnings.back().item = n;
  EPSL = std::sqrt(SMALLEST_SQUARE);
}

void fit_column_length(const WarrenContext& cx, int s, int n) {
  const float L = static_cast<float>(n - 1) * COLUMN_STEP;
  const float L2 = COLUMN_STEP * COLUMN_STEP * static_cast<float>((n - 1) * (n - 1));
  float S0 = 0, SX = 0, SY = 0, SXY = 0, SXX = 0;
  for (int m = 1; m <= cx.EMERG.NSUB(s); ++m) {
    const int i = cx.EMERG.ISUB(m, s);
    const float A = coefficient_at(cx, L, i);
    const float x = cx.EMERG.S2REF(i);
    S0 = S0 + 1.0f;
    SX = SX + x;
    SY = SY + A;
    SXY = SXY + x * A;
    SXX = SXX + x * x;
  }
  const float DEN = floored(SX * SX - S0 * SXX);
  const float NUM = floored(SXY * SX - SXX * SY);
  float& AL = cx.SZDATA.AL(n);
  AL = NUM / DEN;
  const float SLP = (SY * SX - S0 * SXY) / DEN;
  float& EPSL = cx.EMERG.EPSL(n);
  EPSL = -SLP / (AL * L2 * TWO_PI_SQUARED);
  EPSL = std::sqrt(EPSL > SMALLEST_SQUARE ? EPSL : SMALLEST_SQUARE);
  keep_finite_strain(cx, n);
}

}  // namespace

void WARREN(const WarrenContext& cx) {
  const int s = cx.EMERG.ISET;
  cx.SZDATA.AL(1) = 1.0f;
  cx.EMERG.EPSL(1) = 0.0f;
  for (int n = 2; n <= cx.FOUR.NSTOK; ++n) fit_column_length(cx, s, n);
  if (cx.IO.LPLEPS == 1) PLTEPZ(PlotContext::of(cx));
}

void DRIVER(const WarrenContext& cx) {
  if (cx.IO.LSTRN != 1 || cx.EMERG.NSUBS <= 0) return;
  for (cx.EMERG.ISET = 1; cx.EMERG.ISET <= cx.EMERG.NSUBS; ++cx.EMERG.ISET) {
    if (cx.EMERG.NSUB(cx.EMERG.ISET) > 1) {
      warn_at(cx.out, WarningScope::SUBSET, cx.EMERG.ISET);
      WARREN(cx);
      DEFF(cx);
    }
  }
  warn_at(cx.out, WarningScope::RUN);
  cx.EMERG.ISET = cx.EMERG.NSUBS;  // the last subset, as the loop leaves it
}

}  // namespace granul
