// Linear background removed from both profiles of the current pair.
#pragma once

#include "control/run_state.h"

namespace granul {

void BKGRD(RunState& rs);

}  // namespace granul
