// Direct iterative deconvolution of the current pair (the method of an instruction file
// without an "S" line).
#pragma once

#include "control/run_state.h"

namespace granul {

void DIRECT(RunState& rs);

}  // namespace granul
