// The integral-breadth survey: crystallite size <D> and strain epsilon from the unfolded
// breadths of every reflection, in nine ways.
#pragma once

#include "control/run_state.h"

namespace granul {

// Runs every enabled case in order (LMETH(K) = 1), each re-reading all NREFS scratch records
// from the start, fitting its straight line and writing its report block; then the coefficient
// plots when LPLFCD = 1.
void SURVEY(RunState& rs);

}  // namespace granul
