// The instruction file reader: run parameters from fixed-layout lines with one-letter codes.
#pragma once

#include "control/run_state.h"

namespace granul {

// Reads unit LUINS up to and including its first "E" line.
void INBATC(RunState& rs);

}  // namespace granul
