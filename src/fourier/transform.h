// Normalised Fourier coefficients of a centred profile.
#pragma once

#include "platform/complex.h"
#include "platform/table.h"

namespace granul {

// c(1..N) in place: entry k + 1 = X(k) / |X(0)| for k < N/2, entry N/2 + 1 = X(N/2) unscaled,
// the upper half by conjugate symmetry. w is the work copy of the real parts.
// Returns false when X(0) is zero (a profile of zeros), or too small for its reciprocal to be
// finite: the coefficients are then left unscaled (factor 1), never divided by zero, and the
// caller writes the warning. N must be even, 2 <= N <= M.
template <int M>
bool FTRANS(Table<float, 2050>& w, Table<Complex, M>& c, int N, int nh);

}  // namespace granul
