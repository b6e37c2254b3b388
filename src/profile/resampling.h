// Resampling onto the uniform 1/d grid, and centring in a Fourier table.
#pragma once

#include "records/context.h"
namespace granul {

// What the resampling of a profile to equal steps in 1/d read and write.
GRANUL_CONTEXT(ResamplingContext, IO, EMERGC, EMERG, SZDATA, RECRD2, SSCAL, RAD, out);

// Resamples y(1..n) onto p(1..NFFT), the grid uniform in 1/d, centre p(NFFT/2) = y(icen).
// A centre outside 1..n (icen 0 comes from a centroid within half a step of the first point)
// is moved to the nearest scan point, with a warning line on the report.
void SSCALE(const ResamplingContext& cx, Table<float, 2048>& p, const Table<float, 2048>& y,
            int icen, int n);

// Lays p(1..N) into c(1..N) with the centre p(N/2) at the origin c(1).
template <int M>
void SHIFT(const Table<float, 2048>& p, Table<Complex, M>& c, int N);

}  // namespace granul
