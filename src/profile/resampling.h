// Resampling onto the uniform 1/d grid, and centring in a Fourier table.
#pragma once

#include "control/run_state.h"

namespace granul {

void SSCALE(RunState& rs, Table<float, 2048>& p, const Table<float, 2048>& y, int icen, int n);

// Lays p(1..N) into c(1..N) with the centre p(N/2) at the origin c(1).
template <int M>
void SHIFT(const Table<float, 2048>& p, Table<Complex, M>& c, int N);

}  // namespace granul
