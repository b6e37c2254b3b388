// The reflection-pair pipeline: every reflection of the run plan, read, reduced and transformed.
#pragma once

#include "control/run_state.h"

namespace granul {

void PURPRO(RunState& rs);

}  // namespace granul
