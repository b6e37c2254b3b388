// Where the Stokes ratios turn to noise, the damping fit, and the rewriting of the table.
#pragma once

#include "control/run_state.h"

namespace granul {

void SETLIM(RunState& rs, int NLIM);
void SETPAR(RunState& rs, int NFIRST, int NLAST, const Table<Complex, 2049>& CTAB,
            const Table<float, 50>& WPOW);

}  // namespace granul
