// The reflection directory, the run plan and the Warren-Averbach subsets.
#pragma once

#include "control/run_state.h"

namespace granul {

void DETDS(RunState& rs);

}  // namespace granul
