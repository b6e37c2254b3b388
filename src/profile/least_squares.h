// Weighted least-squares straight line with 64-bit sums.
#pragma once

#include "control/run_state.h"

namespace granul {

// Fits y = SLOPE * x + CEPT to points 1..n (weights 1/v); at most 100 points.
void SOLVE(RunState& rs, const Table<float, 100>& x, const Table<float, 100>& y,
           const Table<float, 100>& v, int n, float& SLOPE, float& CEPT, float& VSLOPE,
           float& VCEPT);

}  // namespace granul
