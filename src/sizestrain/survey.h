// The integral-breadth survey: crystallite size <D> and strain epsilon from the unfolded
// breadths of every reflection, in nine ways.
#pragma once

#include "control/run_state.h"

namespace granul {

// Runs every enabled case in order (LMETH(K) = 1), each re-reading all NREFS scratch records
// from the start, fitting its straight line and writing its report block; then the coefficient
// plots when LPLFCD = 1.
void SURVEY(RunState& rs);

// The report's title of case K (1 to 9, " SPANOSUM .. CAUCHY"); "" for any other K.
const char* case_title(int K);

}  // namespace granul
