// Linear background removed from both profiles of the current pair.
#pragma once

#include "control/run_state.h"

namespace granul {

// A number of background points per side that the fit cannot take (below 1, above 50, or more
// than half the scan) is refused before any table is touched: a report line and a stop.
void BKGRD(RunState& rs);

}  // namespace granul
