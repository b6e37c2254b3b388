// Readers of one reflection's reference scan (file 10) and broadened scan (file 11).
#pragma once

#include "control/run_state.h"

namespace granul {

void QUANRD(RunState& rs);
void QUANRE(RunState& rs);

}  // namespace granul
