// The unfolded-peak summary and the reflection's scratch record.
#pragma once

#include "control/run_state.h"

namespace granul {

void SAVCOF(RunState& rs);

}  // namespace granul
