// The unfolded profile rebuilt from the limited coefficients.
#pragma once

#include "control/run_state.h"

namespace granul {

void REFTRN(RunState& rs);
void RESHIF(RunState& rs);

}  // namespace granul
