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
float coefficient(const RunState& rs, int k, int i) {
  return k <= MAXCOF ? rs.FOUR.FCTAB(k, i) : 0.0f;
}

// The coefficient of reflection i at column length L, between harmonics K - 1 and K.
float coefficient_at(const RunState& rs, float L, int i) {
  const float T = L * rs.SZDATA.SSPAN(i);
  const float whole = std::trunc(T);
  const float F = T - whole;
  if (whole >= static_cast<float>(MAXCOF)) return 0.0f;  // both harmonics past the table
  const int K = static_cast<int>(whole) + 1;
  return coefficient(rs, K, i) + (coefficient(rs, K + 1, i) - coefficient(rs, K, i)) * F;
}

// A strain whose arithmetic overflowed is said so and taken at the floor.
void keep_finite_strain(RunState& rs, int n) {
  float& EPSL = rs.EMERG.EPSL(n);
  if (std::isfinite(EPSL)) return;
  warn(rs, "strain_not_finite",
       "1X 'WARNING - THE STRAIN OF SUBSET ' I2 ' AT L = ' F7.1 ' ANGSTROMS IS NOT A FINITE ' "
       "'NUMBER: IT IS TAKEN AS 0.1000E-05.'",
       {rs.EMERG.ISET, static_cast<float>(n - 1) * COLUMN_STEP});
  rs.results.warnings.back().item = n;
  EPSL = std::sqrt(SMALLEST_SQUARE);
}

void fit_column_length(RunState& rs, int s, int n) {
  const float L = static_cast<float>(n - 1) * COLUMN_STEP;
  const float L2 = COLUMN_STEP * COLUMN_STEP * static_cast<float>((n - 1) * (n - 1));
  float S0 = 0, SX = 0, SY = 0, SXY = 0, SXX = 0;
  for (int m = 1; m <= rs.EMERG.NSUB(s); ++m) {
    const int i = rs.EMERG.ISUB(m, s);
    const float A = coefficient_at(rs, L, i);
    const float x = rs.EMERG.S2REF(i);
    S0 = S0 + 1.0f;
    SX = SX + x;
    SY = SY + A;
    SXY = SXY + x * A;
    SXX = SXX + x * x;
  }
  const float DEN = floored(SX * SX - S0 * SXX);
  const float NUM = floored(SXY * SX - SXX * SY);
  float& AL = rs.SZDATA.AL(n);
  AL = NUM / DEN;
  const float SLP = (SY * SX - S0 * SXY) / DEN;
  float& EPSL = rs.EMERG.EPSL(n);
  EPSL = -SLP / (AL * L2 * TWO_PI_SQUARED);
  EPSL = std::sqrt(EPSL > SMALLEST_SQUARE ? EPSL : SMALLEST_SQUARE);
  keep_finite_strain(rs, n);
}

}  // namespace

void WARREN(RunState& rs) {
  const int s = rs.EMERG.ISET;
  rs.SZDATA.AL(1) = 1.0f;
  rs.EMERG.EPSL(1) = 0.0f;
  for (int n = 2; n <= rs.FOUR.NSTOK; ++n) fit_column_length(rs, s, n);
  if (rs.IO.LPLEPS == 1) PLTEPZ(rs);
}

void DRIVER(RunState& rs) {
  if (rs.IO.LSTRN != 1 || rs.EMERG.NSUBS <= 0) return;
  for (rs.EMERG.ISET = 1; rs.EMERG.ISET <= rs.EMERG.NSUBS; ++rs.EMERG.ISET) {
    if (rs.EMERG.NSUB(rs.EMERG.ISET) > 1) {
      warn_at(rs, WarningScope::SUBSET, rs.EMERG.ISET);
      WARREN(rs);
      DEFF(rs);
    }
  }
  warn_at(rs, WarningScope::RUN);
  rs.EMERG.ISET = rs.EMERG.NSUBS;  // the last subset, as the loop leaves it in the run state
}

}  // namespace granul
